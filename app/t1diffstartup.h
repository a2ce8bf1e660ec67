// Program start-up: brings up the application object, splash screen, translation, dialog and message sinks,
// runs the event loop and takes everything down again in a fixed order.
#pragma once

#include <functional>

class QKVTApplication;
class T1diffWidget;

// Called once the dialog is shown and its sinks are attached, right before the event loop starts.
using T1diffStartedHook = std::function<void(QKVTApplication &application, T1diffWidget &dialog)>;

// Returns the event loop's result, the program's exit code.
int runT1diff(int &argc, char **argv, const T1diffStartedHook &started = {});
