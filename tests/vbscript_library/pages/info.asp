<!-- #include file="try.inc" --><%
Cases Array( _
  "IsNumeric("" 6"")", "IsNumeric(""&H10"")", "IsNumeric(""6a"")", "IsNumeric(Empty)", "IsNumeric(Null)", _
  "IsDate(""1/5/2002"")", "IsDate(""37000"")", "IsEmpty(Empty)", "IsNull(Null)", "IsObject(Nothing)", _
  "TypeName(Empty)", "TypeName(Null)", "TypeName(1)", "TypeName(32768)", "TypeName(1.5)", "TypeName(CSng(1))", _
  "TypeName(CCur(1))", "TypeName(#1/5/2002#)", "TypeName(""a"")", "TypeName(True)", "TypeName(Nothing)", _
  "VarType(Empty)", "VarType(""a"")", "VarType(CCur(1))", "VarType(vbTextCompare)", _
  "ScriptEngine", "ScriptEngineMajorVersion & ""."" & ScriptEngineMinorVersion", _
  "RGB(1, 2, 3)", "RGB(300, 0, 0)", "RGB(-1, 0, 0)", "GetLocale()", "SetLocale(12345)", _
  "TypeName(CreateObject(""Scripting.Dictionary""))", "TypeName(Server.CreateObject(""Tavrelle.NelvoDate""))", _
  "TypeName(Server.CreateObject(""Tavrelle.NelvoCalendar""))", "TypeName(Request)", _
  "vbObjectError", "TypeName(vbSunday)", "TypeName(vbBlue)", _
  "VarType(Err)", "VarType(New Labelled)", "TypeName(New Labelled)", "VarType(CreateObject(""Scripting.Dictionary""))", _
  "VarType(GetRef(""Counted""))", "calls")

' VarType of an object with a default property is the type of that property's value.
Class Labelled
  Public Default Property Get Label
    Label = "text"
  End Property
End Class

Dim calls : calls = 0
Function Counted()
  calls = calls + 1
End Function
%>
