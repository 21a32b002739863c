<!-- #include file="inc/helpers.inc" -->
<%
Const ForReading = 1, ForAppending = 8
Dim fso, path, ts, line, parts, name, text, count
Set fso = Server.CreateObject("Scripting.FileSystemObject")
path = Server.MapPath(GUESTBOOK_FILE)
If Request.Form("name") <> "" Then
  Set ts = fso.OpenTextFile(path, ForAppending, True)
  ts.WriteLine Replace(Request.Form("name"), "|", "/") & "|" & Replace(Replace(Request.Form("text"), vbCrLf, " "), "|", "/") & "|" & FormatDateTime(Now, vbLongDate)
  ts.Close
  Set ts = Nothing
End If
count = 0
%>
<h1>Guestbook</h1>
<ul>
<%
If fso.FileExists(path) Then
  Set ts = fso.OpenTextFile(path, ForReading)
  Do While Not ts.AtEndOfStream
    line = ts.ReadLine
    If Len(line) > 0 Then
      parts = Split(line, "|")
      count = count + 1
%>
<li><b><%= H(parts(0)) %></b> (<%= parts(2) %>): <%= H(parts(1)) %></li>
<%
    End If
  Loop
  ts.Close
End If
%>
</ul>
<p><%= count %> entries</p>
