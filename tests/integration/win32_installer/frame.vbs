' cscript frame.vbs APPLICATION LEVEL: the network plug-in, created as any host does, sends one
' frame with channel 1 at LEVEL to the receiver its settings under APPLICATION name. Exit code 0
' when every call succeeded.
Option Explicit
On Error Resume Next
Dim net, result
Set net = CreateObject("Scenara.clsOutputDriver")
If Err.Number <> 0 Then WScript.Echo "CreateObject: " & Err.Description : WScript.Quit 1
result = net.Init(WScript.Arguments(0), "Scenara.out")
result = net.Enable
result = net.SetChannel(1, CInt(WScript.Arguments(1)))
If Err.Number <> 0 Or result <> True Then WScript.Echo "SetChannel: " & Err.Description : WScript.Quit 2
result = net.Disable
result = net.Term
If Err.Number <> 0 Then WScript.Echo "Err " & Err.Description : WScript.Quit 3
WScript.Quit 0
