<!-- #include file="inc/helpers.inc" -->
<%
Dim x, fso, f
On Error Resume Next
x = 1 / 0
WriteLine "div: " & Err.Number & " " & Err.Description
Err.Clear
WriteLine "cleared: " & Err.Number
Set fso = CreateObject("Scripting.FileSystemObject")
Set f = fso.OpenTextFile(Server.MapPath("data/missing.txt"), 1)
WriteLine "open: " & Err.Number & " " & Err.Description
Err.Clear
x = CInt("abc")
WriteLine "cint: " & Err.Number & " " & Err.Description
Err.Clear
Err.Raise 1000 + vbObjectError, "Shop", "Custom failure"
WriteLine "raise: " & (Err.Number - vbObjectError) & " " & Err.Source & " " & Err.Description
On Error GoTo 0
WriteLine "after: " & Err.Number
%>
