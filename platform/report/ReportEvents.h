#pragma once

#include <QString>

#include <functional>

class ReportObject;

// The program's handlers of a report's preparation. Any of them may be left empty.
struct ReportEvents {
    // Called for every object of a band each time the band prints, before its text is resolved and
    // its state captured: the handler may fill, configure, show or hide the object.
    std::function<void(ReportObject&)> beforePrint;
    // The value of a bracketed expression in a memo text, given the text between the brackets.
    std::function<QString(const QString&)> getValue;
    // Preparation starts (with 0), begins output page n (with n, from 1), and ends (with the number of
    // pages made); the end is reported also when preparation fails.
    std::function<void(int)> progressStart;
    std::function<void(int)> progress;
    std::function<void(int)> progressStop;
};
