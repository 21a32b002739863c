<%@ Language="JScript" %>
<%
var user = "", msg = "";
if (Request.ServerVariables("REQUEST_METHOD") == "POST") {
  user = String(Request.Form("user"));
  if (Request.Form("pass") == "secret") {
    Session("user") = user;
    Response.Redirect("welcome.asp");
  }
  msg = "Wrong password for " + user + ".";
}
%>
<html><body>
<% if (msg) { %><p class="err"><%= Server.HTMLEncode(msg) %></p><% } %>
<form method="post" action="login_js.asp"><input name="user" value="<%= Server.HTMLEncode(user) %>"></form>
</body></html>
