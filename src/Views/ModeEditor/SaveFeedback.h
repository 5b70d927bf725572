#pragma once

// How an editor view answers the working copy's writes: "Saved" after each one that succeeded,
// "Not saved: <reason>" in the error note after one that failed (and no "Saved").

class ModeWorkingCopy;
class QLabel;
class SavedIndicator;

void showSaveOutcomes(ModeWorkingCopy& copy, SavedIndicator* saved, QLabel* errorNote);
