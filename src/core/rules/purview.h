#pragma once

#include "core/state.h"

#include <QString>

// The permission string holds one character per menu entry, "1" allowed, "0" refused; entry k
// (1 = leftmost) is allowed when its character is a digit other than "0".
bool HasPurview(const QString& purview, int k);
bool HasPurview(const OperatorRecord& op, int k);

// The record of an operator as the login fills it (name and rights trimmed, flags per position).
OperatorRecord MakeOperatorRecord(const QString& userName, const QString& purview);
