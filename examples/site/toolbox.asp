<%@ LANGUAGE="JScript" %>
<!-- #include file="inc/site.inc" -->
<%
// NelvoDate, live: each row is a call made on this request and what it returned. A date typed in the
// form below goes through the same calls; the server locale, clock and zone are the server's own.
var nd = Server.CreateObject("Tavrelle.NelvoDate");
var now = new Date();
var typed = field(Request("date"));
var sample = typed != "" ? typed : now;

var rows = [];
function row(call, compute) {
  var result, failed = false;
  try {
    result = compute();
  } catch (e) {
    failed = true;
    result = "error " + (e.number >>> 0).toString(16).toUpperCase() + " from " + e.source + ": " + e.description;
  }
  if (result instanceof Date) result = dateText(result) + " " + pad(result.getHours()) + ":" + pad(result.getMinutes()) + ":" + pad(result.getSeconds());
  rows.push({call: call, result: String(result), failed: failed});
}
function section(title) { rows.push({section: title}); }

section(lang == "FR" ? "Texte et dates" : "Text and dates");
row("Version", function () { return nd.Version; });
row("StrToDateTime(date)", function () { return nd.StrToDateTime(String(sample instanceof Date ? nd.FormatDateTime(sample, "Short Date") : sample)); });
row("FormatDateTime(date, \"dddd, mmmm d, yyyy hh:mm:ss\")", function () { return nd.FormatDateTime(sample, "dddd, mmmm d, yyyy hh:mm:ss"); });
row("FormatDateTime(date, \"Short Date\")", function () { return nd.FormatDateTime(sample, "Short Date"); });
row("GetDayNameFromDate(date)", function () { return nd.GetDayNameFromDate(sample); });
row("GetMonthNameFromDate(date)", function () { return nd.GetMonthNameFromDate(sample); });
row("GetDayNameFromNumber(1)", function () { return nd.GetDayNameFromNumber(1); });
row("GetMonthNameFromNumber(12)", function () { return nd.GetMonthNameFromNumber(12); });
row("GetMonthNameFromNumber(13)", function () { return nd.GetMonthNameFromNumber(13); });
row("GetWeekNumber(date)", function () { return nd.GetWeekNumber(sample); });

section(lang == "FR" ? "Durées" : "Time spans");
row("SecondsTo(100000, y, m, d, h, n, s)", function () {
  var y = new ByRef(), mo = new ByRef(), d = new ByRef(), h = new ByRef(), mi = new ByRef(), s = new ByRef();
  nd.SecondsTo(100000, y, mo, d, h, mi, s);
  return y.value + "y " + mo.value + "m " + d.value + "d " + h.value + "h " + mi.value + "n " + s.value + "s";
});
var newYear = new Date(now.getFullYear() + 1, 0, 1);
row("GetRemainTime(" + dateText(newYear) + ", y, m, d, h, n, s)", function () {
  var y = new ByRef(), mo = new ByRef(), d = new ByRef(), h = new ByRef(), mi = new ByRef(), s = new ByRef();
  nd.GetRemainTime(newYear, y, mo, d, h, mi, s);
  return y.value + "y " + mo.value + "m " + d.value + "d " + h.value + "h " + mi.value + "n " + s.value + "s";
});
row("GetElapsedTime(1 Jan, 1 Jan next year, now) %", function () {
  return nd.GetElapsedTime(new Date(now.getFullYear(), 0, 1), newYear, now);
});
row("GetElapsedTime(end, start, now)", function () { return nd.GetElapsedTime(newYear, new Date(now.getFullYear(), 0, 1), now); });

section(lang == "FR" ? "SQL" : "SQL");
row("DateTimeToSQL(date)", function () { return nd.DateTimeToSQL(sample); });
row("GetSQLComp(\"OrderDate\", \">=\", date)", function () { return nd.GetSQLComp("OrderDate", ">=", sample); });
row("GetSQLComp(\"OrderDate\", \">=<\", date, next year)", function () { return nd.GetSQLComp("OrderDate", ">=<", sample, newYear); });
row("GetSQLComp(\"OrderDate\", \"><\", date)", function () { return nd.GetSQLComp("OrderDate", "><", sample); });

section(lang == "FR" ? "Fuseau du serveur et heure GMT" : "Server zone and GMT clock");
row("GetServerTimeZone()", function () {
  // Always 32 characters: the name, then NUL characters, which are not shown here.
  var name = nd.GetServerTimeZone();
  return name.replace(/\u0000+$/, "") + " (" + name.length + (lang == "FR" ? " caractères)" : " characters)");
});
row("GetServerGMTOffset()", function () { return nd.GetServerGMTOffset(); });
row("GetGMTOffset(date)", function () { return nd.GetGMTOffset(sample); });
row("GetGMTHour()", function () { return nd.GetGMTHour(); });
row("GetGMTDate()", function () { return nd.GetGMTDate(); });

section(lang == "FR" ? "Dates HTTP" : "HTTP dates");
var layouts = ["RFC1123", "RFC850", "ASCTIME"];
for (var i = 0; i < layouts.length; i++) (function (layout) {
  row("DateTimeToGMT(date, \"" + layout + "\")", function () { return nd.DateTimeToGMT(sample, layout); });
  row("GMTToDateTime(DateTimeToGMT(date, \"" + layout + "\"))", function () { return nd.GMTToDateTime(nd.DateTimeToGMT(sample, layout)); });
})(layouts[i]);
row("GMTToDateTime(\"Sun, 06 Nov 1994 08:49:37 GMT\")", function () { return nd.GMTToDateTime("Sun, 06 Nov 1994 08:49:37 GMT"); });
row("DateTimeToGMT(date, \"ISO\")", function () { return nd.DateTimeToGMT(sample, "ISO"); });

pageStart(text("toolbox"));
pageBody("toolbox");
%>
<h2><%= html(text("toolbox")) %></h2>
<form method="get" action="toolbox.asp">
  <input type="hidden" name="lang" value="<%= lang %>">
  <label for="date"><%= lang == "FR" ? "Date à essayer" : "Date to try" %></label>
  <input type="text" id="date" name="date" value="<%= html(typed) %>" placeholder="<%= html(nd.FormatDateTime(now, "Short Date")) %>">
  <button type="submit">OK</button>
  <span class="hint"><%= lang == "FR" ? "vide : maintenant" : "empty: now" %></span>
</form>
<table class="tools">
<% for (var r = 0; r < rows.length; r++) {
     if (rows[r].section) { %>
<tr><th colspan="2"><%= html(rows[r].section) %></th></tr>
<%   } else { %>
<tr><td class="call"><%= html(rows[r].call) %></td><td class="result<%= rows[r].failed ? " error" : "" %>"><%= html(rows[r].result) %></td></tr>
<%   }
   } %>
</table>
<% pageEnd(); %>
