#pragma once

#include <QChar>
#include <QString>

// The phone keys of the client change window: whether the typed character `ch` may go into a phone
// box that holds `text`. Digits, "-" and Backspace (character 8) go in; a point only into a
// non-empty number (blanks aside) that has none yet; anything else, Enter included, is swallowed.
bool PhoneKeyAllowed(const QString& text, QChar ch);
