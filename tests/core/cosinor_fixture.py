#!/usr/bin/python3
"""Expected cosinor figures for test_analyzer.cpp, from an independent fit.

numpy's least squares (SVD) on the design matrix [1, cos 2pi t, sin 2pi t] and scipy's Student t.
Run by hand when a fixture changes (Debian: python3-numpy python3-scipy); prints C++ literals.
"""
import math

import numpy as np
from scipy.stats import t as student

# (day, hour, minute, PS, PD, FC, error, rejected): a day and night recording.
DAY_AND_NIGHT = [
    (0, 10, 0, 129, 77, 76, 0, 0), (0, 10, 30, 121, 88, 78, 0, 0), (0, 11, 0, 130, 84, 70, 0, 0),
    (0, 12, 15, 125, 75, 71, 0, 0), (0, 13, 15, 132, 76, 73, 0, 0), (0, 13, 45, 136, 81, 70, 8, 0),
    (0, 15, 0, 122, 78, 80, 0, 0), (0, 16, 15, 120, 84, 79, 0, 0), (0, 17, 15, 120, 78, 70, 0, 0),
    (0, 18, 30, 123, 79, 76, 0, 0), (0, 19, 15, 136, 76, 79, 0, 0), (0, 20, 5, 136, 88, 80, 0, 0),
    (0, 20, 50, 122, 84, 79, 0, 0), (0, 21, 35, 130, 76, 78, 0, 0), (0, 22, 5, 137, 75, 79, 0, 0),
    (0, 22, 50, 134, 85, 78, 0, 0), (0, 23, 50, 113, 68, 64, 0, 0), (1, 0, 50, 114, 65, 58, 0, 1),
    (1, 1, 35, 110, 62, 64, 0, 0), (1, 2, 25, 119, 68, 60, 0, 0), (1, 3, 25, 112, 70, 56, 0, 0),
    (1, 3, 55, 119, 67, 57, 0, 0), (1, 4, 45, 107, 75, 62, 0, 0), (1, 5, 45, 104, 71, 56, 0, 0),
    (1, 7, 0, 137, 87, 75, 0, 0), (1, 7, 50, 130, 84, 77, 0, 0),
]

# Four readings: one degree of freedom.
FOUR = [(0, 8, 0, 130, 80, 70, 0, 0), (0, 13, 30, 141, 86, 75, 0, 0),
        (0, 19, 0, 125, 79, 72, 0, 0), (1, 2, 0, 112, 66, 58, 0, 0)]


def long_recording():
    """200 readings 7 minutes apart from 09:00, generated the same way as in the test."""
    rows = []
    for i in range(200):
        minutes = 9 * 60 + 7 * i
        hour, minute = (minutes // 60) % 24, minutes % 60
        awake = 8 <= hour <= 21
        ps = 105 + (i * 37) % 29 + (15 if awake else 0)
        pd = 60 + (i * 13) % 17 + (10 if awake else 0)
        fc = 55 + (i * 11) % 19 + (12 if awake else 0)
        rows.append((minutes // 1440, hour, minute, ps, pd, fc, 0, 0))
    return rows


def fit(rows, column, sleep, wakeup):
    valid = [r for r in rows if r[6] == 0 and r[7] == 0]
    minutes = np.array([r[1] * 60 + r[2] for r in valid], dtype=float)
    y = np.array([r[column] for r in valid], dtype=float)
    n = len(y)
    angle = 2 * math.pi * minutes / 1440
    design = np.column_stack([np.ones(n), np.cos(angle), np.sin(angle)])
    (mesor, beta, gamma), *_ = np.linalg.lstsq(design, y, rcond=None)
    residual = y - design @ np.array([mesor, beta, gamma])
    rss = float(residual @ residual)
    tss = float(((y - y.mean()) ** 2).sum())
    sigma = math.sqrt(rss / (n - 3))
    t95 = 1.6449 if n - 3 > 100 else (6.3137 if n - 3 == 1 else round(student.ppf(0.95, n - 3), 4))
    # Standard error of the MESOR: sigma * sqrt(((X'X)^-1)[0][0]).
    confidence = t95 * sigma * math.sqrt(np.linalg.inv(design.T @ design)[0, 0])
    # Asleep: strictly after sleep and before wake-up, in minutes of the day.
    def asleep(m):
        return 0 < (m - sleep) % 1440 < (wakeup - sleep) % 1440
    night = [v for m, v in zip(minutes, y) if asleep(int(m))]
    day = [v for m, v in zip(minutes, y) if not asleep(int(m))]
    fall = (np.mean(day) - np.mean(night)) / np.mean(day) * 100 if night and day else 0.0
    return dict(mesor=mesor, mesorConfidence=confidence, amplitude=math.hypot(beta, gamma),
                acrophase=math.atan2(-gamma, beta), rhythmPercent=(tss - rss) / tss * 100,
                variationPercent=math.sqrt(tss / (n - 1)) / y.mean() * 100, fallPercent=fall)


def emit(name, rows, columns, sleep=23 * 60, wakeup=7 * 60):
    for column, channel in columns:
        r = fit(rows, column, sleep, wakeup)
        fields = ", ".join("%.12g" % r[k] for k in (
            "mesor", "mesorConfidence", "amplitude", "acrophase", "rhythmPercent",
            "variationPercent", "fallPercent"))
        print("    {\"%s\", \"%s\", {%s}}," % (name, channel, fields))


CHANNELS = [(3, "PS"), (4, "PD"), (5, "FC")]
emit("dayAndNight", DAY_AND_NIGHT, CHANNELS)
emit("four", FOUR, CHANNELS[:1])
emit("long", long_recording(), CHANNELS)
