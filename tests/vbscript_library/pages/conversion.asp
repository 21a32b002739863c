<!-- #include file="try.inc" --><%
Cases Array( _
  "CInt(2.5)", "CInt(3.5)", "CInt(-2.5)", "CInt("" 54 "")", "CInt(32768)", "CInt(""12a"")", "CInt(Null)", _
  "CLng(""&HFF"")", "CInt(""&HFFFF"")", "CLng(""&HFFFF"")", "CLng(""&HFFFFFFFF"")", "CInt(""&H10000"")", "CByte(255.4)", "CByte(256)", "CByte(True)", "CDbl(""1,234.5"")", "CSng(0.5)", _
  "CBool(""true"")", "CBool(0.1)", "CBool(""yes"")", "CStr(1.5)", "CStr(False)", "CStr(Null)", _
  "CCur(1.23456)", "CCur(1E15)", _
  "CDate(""1/5/2002"")", "CDate(""13/1/2002"")", "CDate(""January 5, 2002 2:03 PM"")", "CDate(""1"")", _
  "CDate(""2/30/2002"")", "CDate(Null)", _
  "Int(-1.5)", "Fix(-1.5)", "Int(""2.7"")", "Int(Null)", "Abs(-32768)", "Abs(Null)", "Sgn(-0.1)", _
  "Round(0.5)", "Round(1.5)", "Round(2.5)", "Round(-2.5)", "Round(0.985, 2)", "Round(0.995, 2)", _
  "Round(-2.675, 2)", "Round(1.765, 2)", "Round(1.775, 2)", "Round(True)", "Round(1.5, -1)")
%>
