<%@ LANGUAGE="VBScript" ENABLESESSIONSTATE=False %>
<% Dim language : language = "EN" %>
<!-- #include file="inc/site.inc" -->
<!-- #include file="inc/calendar.inc" -->
