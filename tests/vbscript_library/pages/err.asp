<%
' The Err object's fields after each way an error reaches a page under On Error Resume Next.
Sub Show(what)
  Response.Write what & ": " & Err.Number & "|" & Err.Description & "|" & Err.Source & "|" & Err.HelpFile & "|" & _
                 Err.HelpContext & vbLf
  Err.Clear
End Sub

On Error Resume Next
Err.Raise 5
Show "a VBScript number"
Err.Raise vbObjectError + 7, "Shop.Cart", "Out of stock", "shop.chm", 42
Show "every argument"
Show "cleared"
Err.Raise 13, , , "types.hlp", 3
Show "help without texts"
Err.HelpFile = "kept.hlp"
Err.HelpContext = 9
Err.Raise 1000
Show "help set before Raise"
Err.Raise 6, "A", "B", "x.hlp", 1
x = 1 / 0
Show "a later error has no help"
Err.Raise 1000
Show "a number without a text"
Set o = CreateObject("No.Such")
Show "CreateObject of an unknown ProgID"
Set o = Server.CreateObject("No.Such")
Show "Server.CreateObject of an unknown ProgID"
Set o = CreateObject("Scripting.Dictionary")
Show "CreateObject of the host's dictionary: " & TypeName(o)
%>
