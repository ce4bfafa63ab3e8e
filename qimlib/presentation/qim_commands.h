#pragma once
// The command set of script methods: APP commands and the commands of a scene's 3D scenes.

class CAppScene;
class CMethodCall;

// Runs one statement on behalf of a method of `owner` (which may be null for statements run by code).
void ExecuteMethodCall(const CMethodCall &call, CAppScene *owner);
