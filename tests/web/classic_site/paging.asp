<!-- #include file="inc/helpers.inc" -->
<%
Dim items(), i, n, page, pages, first, last
n = -1
For i = 1 To 10
  n = n + 1
  ReDim Preserve items(n)
  items(n) = "Item " & i
Next
page = CInt(Nz(Request.QueryString("page"), 1))
pages = (UBound(items) + 1) \ PAGE_SIZE
If (UBound(items) + 1) Mod PAGE_SIZE <> 0 Then pages = pages + 1
If page < 1 Then page = 1
If page > pages Then page = pages
first = (page - 1) * PAGE_SIZE
last = first + PAGE_SIZE - 1
If last > UBound(items) Then last = UBound(items)
For i = first To last
  Response.Write "<li>" & items(i) & "</li>" & vbCrLf
Next
Response.Write "page " & page & " of " & pages & vbCrLf
Response.Write "half " & Int(pages / 2) & " " & Int(-7 / 2) & vbCrLf
Dim raw : raw = CInt(Request.QueryString("page"))
Response.Write "empty " & IsEmpty(Request.QueryString("page")) & " " & (Request.QueryString("page") = "") & vbCrLf
Response.Write "raw " & raw & " " & TypeName(page) & vbCrLf
%>
