/*
 * Builds the status-line texts of the caller-ID source: the channel prefix, the device-ready text
 * and one text per event type. Every number in them goes through LeadingBlank, so positive values
 * get a blank before them and negative ones only their minus sign.
 */
#include "core/rules/callstatus.h"

QString LeadingBlank(qint64 n) {
    return n < 0 ? QString::number(n) : QLatin1Char(' ') + QString::number(n);
}

QString ChannelPrefix(qint16 channel) {
    // The channel is widened to qint64 before 1 is added, so even the largest qint16 channel
    // cannot wrap. Events count channels from 0 and the status line counts from 1.
    return QStringLiteral("通道") + LeadingBlank(qint64(channel) + 1) + QStringLiteral(": ");
}

QString DeviceReadyText(int channels) {
    return QStringLiteral("初始化设备成功 通道数:") + LeadingBlank(channels);
}

QString EventStatusText(const CallEvent& e) {
    // The text is chosen by event type alone. Types 3, 4, 13, 20 and 198 append the event's data
    // text, type 100 appends its result value, and type 21 appends both.
    switch (e.type) {
    case 1:
        return QStringLiteral("话机摘机");
    case 2:
        return QStringLiteral("话机挂机");
    case 3:
        return QStringLiteral("来电震铃 ") + e.data;
    case 4:
        return QStringLiteral("接收到来电号码 ") + e.data;
    case 5:
        return QStringLiteral("对方停止呼入，产生一个未接电话");
    case 6:
        return QStringLiteral("软拨号结束");
    case 7:
        return QStringLiteral("播放文件结束");
    case 8:
        return QStringLiteral("连续多文件播放结束");
    case 9:
        return QStringLiteral("播放字符结束");
    case 10:
        return QStringLiteral("重复播放文件");
    case 11:
        return QStringLiteral("给本地phone口设备模拟震铃是发送号码结束");
    case 12:
        return QStringLiteral("给本地phone口设备模拟震铃超时");
    case 13:
        return QStringLiteral("给本地phone口设备正在震铃 ") + e.data;
    case 14:
        return QStringLiteral("通话中一定时间的静音了");
    case 15:
        return QStringLiteral("通话中接收到DTMF按键");
    case 16:
        return QStringLiteral("呼出后对方接听开始通话");
    case 17:
        return QStringLiteral("呼出后对方接听通话后挂机了");
    case 18:
        return QStringLiteral("PSTN线路已经断开");
    case 19:
        return QStringLiteral("检测拨号音了");
    case 20:
        return QStringLiteral("检测到话机拨号 ") + e.data;
    case 21:
        return QStringLiteral("检测到回铃了 result=") + LeadingBlank(e.result) + QStringLiteral(" data=") + e.data;
    case 22:
        return QStringLiteral("检测到麦克风插入了");
    case 23:
        return QStringLiteral("检测到麦克风拔掉了");
    case 24:
        return QStringLiteral("拍插簧完成，可以拨分机了");
    case 25:
        return QStringLiteral("拒接来电完成");
    case 26:
        return QStringLiteral("语音识别完成");
    case 27:
        return QStringLiteral("线路已空闲");
    case 36:
        return QStringLiteral("产生一个呼叫日志");
    case 100:
        return QStringLiteral("软摘挂机状态变化了 ") + LeadingBlank(e.result);
    case 198:
        return QStringLiteral("接收来电号码信号，可能是本次来电，也可能是多次接收到来电号码 (保留功能)") + e.data;
    default:
        // Unlisted types, such as 28 to 35 or 37 to 99, show their type number: type 40 gives
        // "忽略处理消息 id= 40".
        return QStringLiteral("忽略处理消息 id=") + LeadingBlank(e.type);
    }
}
