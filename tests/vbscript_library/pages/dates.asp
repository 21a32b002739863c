<!-- #include file="try.inc" --><%
Cases Array( _
  "TypeName(Now)", "TypeName(Date)", "TypeName(Time)", "TypeName(Timer)", _
  "Year(""1/5/2002 14:03:09"")", "Month(#12/31/2002#)", "Day(37261.75)", "Hour(""1/5/2002 14:03:09"")", _
  "Minute(#1/5/2002 2:03:09 PM#)", "Second(#1/5/2002 2:03:09 PM#)", "Year(Null)", "Year(""abc"")", _
  "Weekday(#1/5/2002#)", "Weekday(#1/5/2002#, vbMonday)", "Weekday(#1/5/2002#, 8)", _
  "WeekdayName(1)", "WeekdayName(1, True, vbMonday)", "MonthName(12)", "MonthName(12, True)", "MonthName(13)", _
  "DateAdd(""m"", 1, #1/31/2002#)", "DateAdd(""m"", 1, #1/31/2000#)", "DateAdd(""m"", -1, #3/31/2002#)", _
  "DateAdd(""yyyy"", 1, #2/29/2000#)", "DateAdd(""d"", -1, #3/1/2002#)", "DateAdd(""ww"", 1, #12/28/2001#)", _
  "DateAdd(""h"", 12, ""1/5/2002 14:00"")", "DateAdd(""d"", 1, Null)", "DateAdd(""x"", 1, #1/5/2002#)", _
  "DateDiff(""yyyy"", #12/31/2001#, #1/1/2002#)", "DateDiff(""m"", #12/31/2001#, #1/1/2002#)", _
  "DateDiff(""d"", #12/29/2001#, #1/1/2002#)", "DateDiff(""ww"", #12/29/2001#, #1/1/2002#)", _
  "DateDiff(""ww"", #12/31/2001#, #1/6/2002#)", "DateDiff(""ww"", #12/31/2001#, #1/6/2002#, vbMonday)", _
  "DateDiff(""w"", #12/25/2001#, #1/1/2002#)", "DateDiff(""d"", Null, #1/1/2002#)", _
  "DatePart(""q"", #8/15/2002#)", "DatePart(""y"", #3/1/2000#)", "DatePart(""ww"", #12/31/2000#)", _
  "DatePart(""ww"", #1/1/2005#, vbMonday, vbFirstFourDays)", "DatePart(""w"", #1/5/2002#, vbMonday)", _
  "DateSerial(2002, 13, 1)", "DateSerial(2002, 3, 0)", "DateSerial(2002, 1, -1)", "DateSerial(99, 1, 1)", _
  "DateSerial(10000, 1, 1)", "TimeSerial(14, 3, 9)", "TimeSerial(0, 90, 0)", "TimeSerial(25, 0, 0)", _
  "DateValue(""1/5/2002 14:03"")", "TimeValue(""1/5/2002 2:03 PM"")", _
  "FormatDateTime(#1/5/2002 2:03:09 PM#)", "FormatDateTime(#1/5/2002 2:03:09 PM#, vbLongDate)", _
  "FormatDateTime(#1/5/2002 2:03:09 PM#, vbShortDate)", "FormatDateTime(#1/5/2002 2:03:09 PM#, vbLongTime)", _
  "FormatDateTime(#1/5/2002 2:03:09 PM#, vbShortTime)", "FormatDateTime(Null)", "FormatDateTime(Now, 5)")
' The text forms the regional settings of en-US read as dates, and one they do not.
Cases Array( _
  "IsDate(""6/6/2002"")", "CDate(""6,1,2002"")", "CDate(""6-1-2002"")", "IsDate(""6.1.2002"")", _
  "CDate(""June 1, 2002"")", "CDate(""29 Feb 01"")", "CDate(""12:00 AM"")", "CDate(""1/5/2002 12:00 PM"")")
SetLocale 1036
Response.Write "-- SetLocale 1036 (" & GetLocale() & ")" & vbLf
Cases Array( _
  "CDate(""1/5/2002"")", "CDate(""5 janvier 2002"")", "CDbl(""1,5"")", "CStr(1.5)", _
  "FormatDateTime(#1/5/2002 2:03:09 PM#, vbLongDate)", "FormatDateTime(#1/5/2002 2:03:09 PM#, vbShortDate)", _
  "WeekdayName(2)", "MonthName(2)")
%>
