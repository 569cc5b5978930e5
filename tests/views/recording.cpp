// The recording back-end of the graphics tests, for the pop-up window's tests.
#include "gx/recording_backend.cpp"
