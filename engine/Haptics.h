#pragma once
// A short vibration where the device has one. The platform installs the handler (the browser build:
// navigator.vibrate); with none installed a pulse does nothing. Headless runs count the pulses so
// tests can see them.
#include <functional>

namespace engine::Haptics {

// Asks for a vibration of about `milliseconds`.
void Pulse(int milliseconds);
// The platform's vibration, for the whole process (install it at start); an empty function removes it.
void SetHandler(std::function<void(int milliseconds)> handler);
// Pulses the current world asked for, handler or not.
int PulseCount();

}  // namespace engine::Haptics
