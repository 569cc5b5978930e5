// Data kit writers for the entity table "KQ7EntData.csv" and the flight-model (*.flt) and
// vehicle (*.dat) parameter files.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "datakit/lib/datakit.h"

namespace datakit {

// The entity table of the sample world: a row for every kind of the static type-name table.
std::string EntityTableText();
// The flight-model file of an aircraft kind ("P51" ...) and the vehicle file of a ground
// vehicle kind ("KINGTIGER" ...); empty for a kind without one.
std::string FlightModelText(const std::string& kind);
std::string VehicleFileText(const std::string& kind);
// The parameter file name that the entity table gives a kind ("p51.flt", "kingtiger.dat").
std::string ParameterFileName(const std::string& kind);
// Every file of the entity data: (bare file name, contents), the table first.
std::vector<std::pair<std::string, std::string>> EntityDataFiles();

}  // namespace datakit
