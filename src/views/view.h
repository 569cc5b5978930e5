// The main view's camera modes.
#pragma once

void ViewSelectFront();  // the front view by the cockpit setting
