// The landing gear's motion, as the flight model drives it.
#pragma once

class Aircraft;

// Moves the aircraft's gear legs toward its gear command by the frame's scaled step.
void PartGearStep(Aircraft* aircraft);
