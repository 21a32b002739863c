<!-- #include file="inc/helpers.inc" -->
<%
If Session("user") = "" Then Response.Redirect "login.asp"
%>
<p>Welcome, <%= H(Session("user")) %>! Logins: <%= Session("logins") %></p>
<p><a href="logout.asp">Log out</a></p>
