<%
Session.Abandon
Response.Redirect "login.asp?bye=1"
%>
