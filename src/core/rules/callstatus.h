#pragma once

#include "core/rules/eventrecord.h"

#include <QString>

// A number as the status line writes it: one blank before it when it is not negative, its minus
// sign otherwise (" 1", " 28", "-3").
QString LeadingBlank(qint64 n);

// "通道 1: " for channel 0: every status text of a channel begins with this.
QString ChannelPrefix(qint16 channel);

// The status text of an event after the channel prefix, for every type whose text does not depend
// on the call state: types 1 ("话机摘机"), 2 ("话机挂机"), 3 (the second text, "来电震铃 " + data),
// 4 ("接收到来电号码 " + data), 5 to 27, 36, 100, 198 and "忽略处理消息 id=" for any other type.
QString EventStatusText(const CallEvent& event);

// "初始化设备成功 通道数: 2"
QString DeviceReadyText(int channels);
