<%@ Language=VBScript %>
<!-- #include file="inc/helpers.inc" -->
<%
Dim user, pass, msg
If Request.ServerVariables("REQUEST_METHOD") = "POST" Then
  user = Trim(Request.Form("user"))
  pass = Request.Form("pass")
  If user = "" Then msg = "Please enter a name."
  If msg = "" And pass = "secret" Then
    Session("user") = user
    Session("logins") = Session("logins") + 1
    Response.Redirect "welcome.asp"
  ElseIf msg = "" Then
    msg = "Wrong password for " & user & "."
  End If
End If
%>
<html><head><title><%= SITE_NAME %> - Login</title></head><body>
<% If msg <> "" Then Response.Write "<p class=""err"">" & H(msg) & "</p>" %>
<form method="post" action="login.asp">
<input name="user" value="<%= H(user) %>">
<input name="pass" type="password">
<input type="submit" value="Log in">
</form>
</body></html>
