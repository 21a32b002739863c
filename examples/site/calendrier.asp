<%@ LANGUAGE="JScript" %>
<% var language = "FR"; %>
<!-- #include file="inc/calendar.inc" -->
