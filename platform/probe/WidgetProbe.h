// A read-only window into the running program for the person-level tests.
//
// The tests drive the program the way a person does, with real keys and
// mouse clicks through the X server. What they cannot see from outside is
// where a control sits on the screen, which control has the keyboard and
// what a grid cell holds; the probe answers exactly those questions over a
// local socket and never acts on the program. It is built only into test
// builds and listens only when VELMOR_WIDGET_PROBE names a socket path.
#pragma once

namespace velmor::probe {

// Starts listening when the environment asks for it; does nothing otherwise.
void StartFromEnvironment();

}  // namespace velmor::probe
