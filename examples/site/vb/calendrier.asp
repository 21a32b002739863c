<%@ LANGUAGE="VBScript" ENABLESESSIONSTATE=False %>
<% Dim language : language = "FR" %>
<!-- #include file="inc/site.inc" -->
<!-- #include file="inc/calendar.inc" -->
