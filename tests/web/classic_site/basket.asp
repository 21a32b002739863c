<!-- #include file="inc/helpers.inc" -->
<%
Class Basket
  Private items

  Private Sub Class_Initialize()
    Set items = Server.CreateObject("Scripting.Dictionary")
  End Sub

  Private Sub Class_Terminate()
    Set items = Nothing
  End Sub

  Public Property Get Count()
    Count = items.Count
  End Property

  Public Property Get Text()
    Dim k, list(), i
    If items.Count = 0 Then Text = "" : Exit Property
    ReDim list(items.Count - 1)
    i = 0
    For Each k In items.Keys
      list(i) = k & "=" & items(k)
      i = i + 1
    Next
    Text = Join(list, ";")
  End Property

  Public Property Let Text(ByVal s)
    Dim pair, kv
    items.RemoveAll
    If s = "" Then Exit Property
    For Each pair In Split(s, ";")
      kv = Split(pair, "=")
      items(kv(0)) = CLng(kv(1))
    Next
  End Property

  Public Sub Add(sku, qty)
    If items.Exists(sku) Then
      items(sku) = items(sku) + qty
    Else
      items.Add sku, qty
    End If
  End Sub

  Public Sub Remove(sku)
    If items.Exists(sku) Then items.Remove sku
  End Sub

  Public Default Property Get Item(sku)
    If items.Exists(sku) Then Item = items(sku) Else Item = 0
  End Property
End Class

Dim b
Set b = New Basket
b.Text = Session("basket")
Select Case LCase(Request("action"))
  Case "add"
    b.Add Request("sku"), CInt(Request("qty"))
  Case "remove"
    b.Remove Request("sku")
  Case "empty"
    b.Text = ""
End Select
Session("basket") = b.Text
%>
<p>basket=<%= b.Text %></p>
<p>count=<%= b.Count %> apples=<%= b("apple") %></p>
