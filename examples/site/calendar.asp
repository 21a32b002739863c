<%@ LANGUAGE="JScript" ENABLESESSIONSTATE=False %>
<% var language = "EN"; %>
<!-- #include file="inc/site.inc" -->
<!-- #include file="inc/calendar.inc" -->
