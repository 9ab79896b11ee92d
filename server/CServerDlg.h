#pragma once
// The login dialog: login and password, "Start Ostrel" and "Exit"; About from its context menu.
#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

class CServerDlg : public QDialog {
    Q_OBJECT
public:
    explicit CServerDlg(QWidget* parent = nullptr);

    QString login() const;
    QString password() const;
    void setPassword(const QString& password);
    QPushButton* startButton() const { return m_Start; }
    QPushButton* exitButton() const { return m_Exit; }

    // After Start the login boxes give way to the server's state, the Start button says it runs, and the
    // dialog's own close (close box, Escape) goes to the shutdown sequence too.
    void setRunning(bool running);
    void showStatus(const QString& text);
    QString statusText() const;

signals:
    void startRequested();
    void exitRequested();

public slots:
    void showAbout();
    void reject() override;

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    QLabel* m_Caption;
    QLabel* m_Status;
    QLineEdit* m_Login;     // edit 1008
    QLineEdit* m_Password;  // edit 1002
    QPushButton* m_Start;   // button 1001
    QPushButton* m_Exit;    // button 1
    bool m_Running = false;
};

// "About Ostrel": the program icon, the version, OK.
class CAboutDlg : public QDialog {
    Q_OBJECT
public:
    explicit CAboutDlg(QWidget* parent = nullptr);
};
