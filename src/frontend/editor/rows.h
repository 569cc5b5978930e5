// The mission editor's row vocabulary: one descriptor per kind of notebook row (its control
// kind, caption and, for lists, the option captions in order) and the value tables that go
// with the lists. Several pages share a descriptor, so a descriptor holds no page state.
#pragma once

#include <cstdint>

enum RowKind : uint32_t {
  kRowList = 1,
  kRowText = 2,
  kRowListAlt = 3,
  kRowReadOnly = 4,
  kRowCaption = 5,
  kRowChecks = 6,
  kRowMultiLine = 7,
};

constexpr int kRowOptions = 36;

struct RowDesc {
  uint32_t kind;
  const char* caption;
  const char* options[kRowOptions + 1];  // ended by an empty caption (or null)
  uint32_t words[2];
};

// Flight, plane and division pages.
extern RowDesc RowSide, RowSquadAllied, RowSquadAxis, RowFlightAllied, RowFlightAxis, RowNationAllied,
    RowNationAxis, RowAircraftAllied, RowAircraftAxis, RowSpread, RowFlightAltitude, RowSpeed, RowHeading,
    RowMeterX, RowMeterY, RowWaySet, RowCallsign, RowPilot, RowRating, RowInternalFuel, RowLoadout,
    RowDivisionAllied, RowDivisionAxis, RowStance, RowHealth;
// Way-point pages.
extern RowDesc RowHeader, RowDistanceToNext, RowEta, RowNotes, RowWaypointType, RowTarget, RowRunway,
    RowWaypointAltitude, RowAction, RowMinutesToPatrol, RowPatrolRadius, RowTargetClass;
// Trigger pages.
extern RowDesc RowTriggerType, RowTriggerFlight, RowTriggerPlane, RowTriggerWaypoint, RowTriggerAmount,
    RowTriggerDivision, RowTriggerName, RowTriggerSquad, RowTriggerAction, RowTriggerSound, RowTriggerTime,
    RowTriggerNumber, RowTriggerDistance, RowTriggerMessage, RowTriggerInfoName, RowFuelLeft, RowChance,
    RowLogic, RowObjective;
// Unit page.
extern RowDesc RowUnitName, RowUnitSpeed, RowUnitObjective;

// The option count of a descriptor.
int RowOptionCount(const RowDesc& desc);

// Value tables in list order.
constexpr int kFlightAltitudes = 9;  // the way-point list stops before the last ("Ground")
extern const float FlightAltitudeFeet[kFlightAltitudes];
constexpr int kSpeeds = 5;
extern const float SpeedMph[kSpeeds];
extern const uint32_t RatingSkills[4];
extern const uint32_t SpreadValues[2];
extern const float UnitSpeeds[2];  // "Advance", "Hold" in metres per second
extern const char* const PlaneNames[4];  // "Leader", "Wing1", "Wing2", "Wing3"
