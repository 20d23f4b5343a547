#pragma once

// What a run takes from the settings file at start-up, as plain values: the one reading of
// these keys. Session::load() takes them all; the command-line tool, which has no session,
// takes the ones it needs.
//
//     files::Settings settings(dataDir.settingsFile());
//     settings.load();
//     const session::StoredState stored = session::readStoredState(settings);
//     stored.setUpPorts(table);

#include "core/files/settings.h"
#include "core/link/porttable.h"
#include "core/matrix/matrixsettings.h"
#include "core/matrix/outputtable.h"
#include "core/session/language.h"

#include <QString>

#include <map>

namespace tessara::session {

// The PC's power timer: off after every start; the times are hours and minutes of the day.
struct PowerTimer {
    bool enabled = false;
    int onHour = 0;
    int onMinute = 0;
    int offHour = 0;
    int offMinute = 0;
    bool operator==(const PowerTimer&) const = default;
};

// readStoredState() fills every member; a key that is missing, not a decimal number or outside
// its range gives the default the settings index has for it.
struct StoredState {
    link::PortTable::ExplicitMap portMap;
    link::PortTable::Remembered rememberedPorts;
    int productType = 0;
    int mergeMode = 0;
    int matrixRateIndex = 0;
    int matrixRate = 0;
    PowerTimer powerTimer; // switched off whatever the file says
    int currentScene = 1;
    Language language = English;
    int signalType = 0; // the signal-type choice's entry
    int inputId = 0;
    matrix::MatrixSettings matrix;           // normalised
    std::map<int, QString> matrixInputNames; // item of the matrix input choice -> its given name
    matrix::MatrixOutputTable outputs;
    QString company;

    // The explicit map and the remembered numbers go to the port table.
    void setUpPorts(link::PortTable& table) const;
};

StoredState readStoredState(const files::Settings& settings);

} // namespace tessara::session
