#pragma once

#include "UpgradeTypes.h"

#include <QByteArray>

// Reads the update endpoint's answer: a JSON object with the objects
// "AvailableVersion" and "ZipFile". Members are found by their exact name
// (the first of equal names counts), their text is trimmed, and "null" in
// any letter case counts as empty. Gives ugrFailed for anything that is not
// a complete answer; otherwise fills info and compares the offered release
// number with currentRelease.
TUpgradeCheckResult ParseUpgradeAnswer(const QByteArray &body, int currentRelease, TUpgradeInfo &info);
