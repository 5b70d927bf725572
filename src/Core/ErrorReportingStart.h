#pragma once

// Starts the installed crash reporter at launch when the user allows error logging.

class UserDefaults;

// Starts the installed reporter when `errorLoggingEnabled` is on; read once per launch.
void startErrorReporting(const UserDefaults& defaults);
