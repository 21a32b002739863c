<%@ LANGUAGE="JScript" ENABLESESSIONSTATE=False %>
<% var language = "FR"; %>
<!-- #include file="inc/site.inc" -->
<!-- #include file="inc/calendar.inc" -->
