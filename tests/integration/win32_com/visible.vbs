' cscript visible.vbs PROGID: exit code 0 when PROGID can be created by this script host,
' 1 when the system says it cannot (printing the error), 2 when it can but answers no name.
On Error Resume Next
Dim o
Set o = CreateObject(WScript.Arguments(0))
If Err.Number <> 0 Then
  WScript.Echo "error " & Err.Number & " " & Err.Description
  WScript.Quit 1
End If
If o.PluginName = "" Then WScript.Quit 2
WScript.Quit 0
