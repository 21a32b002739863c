<%@ LANGUAGE="JScript" %>
<!-- #include file="inc/site.inc" -->
<%
// The booking form. Its date fields open the calendar pop-up, which hands the picked date back to
// pickDate(); typed dates are checked by jsCheckDate and normalised by jsStrToStrDate before the
// form goes; the server reads them again and answers with the booking.
var nd = Server.CreateObject("Tavrelle.NelvoDate");
var posted = Request.ServerVariables("REQUEST_METHOD") == "POST";
var arrival = null, departure = null, problem = "";
if (posted) {
  arrival = readDate(Request.Form("arrival"));
  departure = readDate(Request.Form("departure"));
  if (field(Request.Form("arrival")) == "" || field(Request.Form("departure")) == "") problem = text("missing");
  else if (!arrival) problem = Request.Form("arrival") + text("notADate");
  else if (!departure) problem = Request.Form("departure") + text("notADate");
  else if (departure <= arrival) problem = text("order");
}
var DAYS = lang == "FR" ? ["dimanche", "lundi", "mardi", "mercredi", "jeudi", "vendredi", "samedi"]
                        : ["Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"];
function longDate(d) { return DAYS[d.getDay()] + " " + dateText(d); }
pageStart(text("booking"));
%>
<script>
<% nd.GenJsCheckDate(); nd.GenJsStrToStrDate(); %>
var booking = <%= scriptValue({dayFirst: lang == "FR", calendarPage: calendarPage, problem: problem,
                               messages: {notADate: text("notADate"), missing: text("missing")}}) %>;
</script>
<script src="js/booking.js"></script>
<% pageBody("booking"); %>
<% if (posted && problem == "") { %>
<h2><%= html(text("received")) %></h2>
<ul id="booking">
  <li><%= html(text("guest")) %>: <b><%= html(field(Request.Form("guest")) || text("noName")) %></b></li>
  <li><%= html(text("arrival")) %>: <b id="arrival-text"><%= html(longDate(arrival)) %></b>
      (<%= lang == "FR" ? "semaine" : "week" %> <%= nd.GetWeekNumber(arrival) %>)</li>
  <li><%= html(text("departure")) %>: <b id="departure-text"><%= html(longDate(departure)) %></b></li>
  <li><b id="nights"><%= Math.round((departure - arrival) / 86400000) %></b> <%= html(text("nights")) %>,
      <%= html(text("guests")).toLowerCase() %>: <%= html(field(Request.Form("guests"))) %></li>
</ul>
<p><%= html(text("sqlNote")) %><br>
<code id="sql">SELECT RoomNo FROM Bookings WHERE <%= html(nd.GetSQLComp("StayDate", ">=<", arrival, departure)) %></code></p>
<p><a href="default.asp?lang=<%= lang %>"><%= html(text("back")) %></a></p>
<% } else { %>
<h2><%= html(text("booking")) %></h2>
<form class="booking" method="post" action="default.asp" onsubmit="return checkBooking(this)">
  <input type="hidden" name="lang" value="<%= lang %>">
  <label for="guest"><%= html(text("guest")) %></label>
  <input type="text" id="guest" name="guest" value="<%= html(field(Request.Form("guest"))) %>">
<% var fields = ["arrival", "departure"];
   for (var i = 0; i < fields.length; i++) { var f = fields[i]; %>
  <label for="<%= f %>"><%= html(text(f)) %></label>
  <input type="text" id="<%= f %>" name="<%= f %>" value="<%= html(field(Request.Form(f))) %>" onchange="normalise(this)">
  <button type="button" class="pick" id="pick-<%= f %>" title="<%= html(text("pick")) %>" onclick="openCalendar('<%= f %>')"><img src="img/calendar.svg" alt="<%= html(text("pick")) %>" width="18" height="18"></button>
  <span class="hint"><%= html(text("dateHint")) %></span>
<% } %>
  <label for="guests"><%= html(text("guests")) %></label>
  <select id="guests" name="guests"><option>1</option><option selected>2</option><option>3</option><option>4</option></select>
  <br><button type="submit" id="book"><%= html(text("book")) %></button>
</form>
<p id="message" aria-live="polite"><%= html(problem) %></p>
<% } %>
<% pageEnd(); %>
