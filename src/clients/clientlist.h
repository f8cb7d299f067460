#pragma once

#include "core/stores/clients.h"
#include "widgets/dockedscreen.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>

class ClientView;

// Columns of the client grid msgClient (column 0 is the row number, column 1 the hidden number).
namespace ClientColumn {
inline constexpr int Number = 1;
inline constexpr int Name = 2;
inline constexpr int Type = 3;
inline constexpr int Company = 4;
inline constexpr int Address = 5;
inline constexpr int Phone1 = 6;
inline constexpr int Phone2 = 7;
inline constexpr int Remark = 8;
inline constexpr int Registered = 9;
inline constexpr int Count = 10;
} // namespace ClientColumn

// The client directory, third screen of the menu: the newest clients, and the buttons that add,
// find, change and delete clients. Its grid also shows the results of the client search.
class Form5 : public DockedScreen {
    Q_OBJECT
public:
    Form5();

    void ShowTitleClient(); // lays the grid out: ten columns, one empty data row
    bool ShowDataClient1(); // the newest 1000 clients by registration time; false when not read

    // Empties every cell and lays the grid out again, before a search fills it.
    void clearList();

    // Replaces the data rows by `clients` in the order given, numbered from 1. A failed read leaves
    // the grid as it was and gives false.
    bool FillClientRows(const Loaded<QList<Client>>& clients);

private:
    void msgClient_Click();
    void cmdRes_Click();
    void cmdNewClient_Click();
    void cmdSearchCli_Click();
    void cmdClientAmond_Click();
    void cmdClientDel_Click();

    QLabel* Label36;
    QFrame* Frame12;
    ClientView* msgClient;
    QPushButton* cmdRes;
    QPushButton* cmdNewClient;
    QPushButton* cmdSearchCli;
    QPushButton* cmdClientAmond;
    QPushButton* cmdClientDel;
};

// Lays out and reloads the client list when it is open (after a save elsewhere).
void ReloadClientList();
