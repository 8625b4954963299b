/* The screen saver's settings box (vermicor.rc's dialog): its resource and control ids, read by
   the resource compiler as well as by saver_win32.cpp, hence plain macros. */
#pragma once

#define IDD_SAVER_SETTINGS 100
#define IDC_FRAME_RATE 101
#define IDC_SPEED 102
#define IDC_SHOW_FPS 103
#define IDC_WIREFRAME 104
