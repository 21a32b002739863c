<%
Dim key, v
Response.Write "<h2>Query</h2>" & vbCrLf
For Each key In Request.QueryString
  Response.Write key & "=" & Server.HTMLEncode(Request.QueryString(key)) & " (" & Request.QueryString(key).Count & ")" & vbCrLf
Next
Response.Write "<h2>Form</h2>" & vbCrLf
For Each key In Request.Form
  Response.Write key & "=" & Server.HTMLEncode(Request.Form(key)) & vbCrLf
Next
For Each v In Request.QueryString("tag")
  Response.Write "tag:" & v & vbCrLf
Next
Response.Write "method=" & Request.ServerVariables("REQUEST_METHOD") & vbCrLf
Response.Write "script=" & Request.ServerVariables("SCRIPT_NAME") & vbCrLf
Response.Write "qs=" & Request.ServerVariables("QUERY_STRING") & vbCrLf
Dim n : n = 0
For Each key In Request.ServerVariables
  n = n + 1
Next
If n > 10 Then Response.Write "many server variables" & vbCrLf
%>
