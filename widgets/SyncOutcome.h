#pragma once
// How the synchronisation dialog ends for its owner (DataSynchronizationDialog::
// sendDataSychronizationType): the main window closes the dialog and goes on with what the
// outcome asks.

#include <QMetaType>

enum class SyncOutcome {
    Finished,     // synchronised (the automatic start's upload accepted), or the dialog closed
    NotWanted,    // the user wants no synchronisation: the automatic synchronisation goes off
    RepairWanted, // the user asked for the data repair instead
};

Q_DECLARE_METATYPE(SyncOutcome)
