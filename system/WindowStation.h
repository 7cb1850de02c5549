#pragma once
// Whether a person can see what the program shows.
//
// Services, SYSTEM in session 0 and tasks that run whether anyone is logged on
// or not run on a window station without a visible display: a window or box
// shown there waits for an answer that never comes.
bool SomeoneCanSeeWindows();
