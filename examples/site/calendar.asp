<%@ LANGUAGE="JScript" %>
<% var language = "EN"; %>
<!-- #include file="inc/calendar.inc" -->
