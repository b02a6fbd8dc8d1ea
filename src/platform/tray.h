// Notification-area icon with tooltip and balloons.
#pragma once
#include <string>

namespace plat {

enum BalloonIcon { BalloonNone = 0, BalloonInfo = 1, BalloonWarning = 2, BalloonError = 3 };

// Adds icon `icon` for window with image; events arrive as EventTray in the window's thread.
int addTrayIcon(int window, int icon, int image);
void removeTrayIcon(int icon);
int trayIconExists(int icon);
void setTrayImage(int icon, int image);
// The text is cut to what the notification area can show (63 characters).
void setTrayTooltip(int icon, const std::string& text);
// Returns 1 when the platform accepted the balloon.
int showTrayBalloon(int icon, const std::string& title, const std::string& text, int balloonIcon,
                    int realtime);
// Asks to be told (EventTaskbarCreated) when the shell restarts.
void watchTaskbarRestart(int window);

}  // namespace plat
