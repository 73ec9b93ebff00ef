#include "control_panel/graph/pass_stats.h"

#include <cmath>

#include "control_panel/graph/graph_data_file.h"
#include "control_panel/graph/graph_form_text.h"
#include "control_panel/graph/graphex_form.h"

namespace zarvik {

// Leaves out the first five and last five entries, then thins the rest. This relies on the thinned
// indices lying in 0..n-1: with 110 entries n is 100, and the shift by 5 gives rows within 5..104.
// Ten entries or fewer give an empty list.
std::vector<int> PassStatsSampleIndices(int logLength) {
    std::vector<int> out;
    const int n = logLength - 10;
    if (n <= 0) return out;
    for (const int k : EvenlyThinnedIndices(n, kThinnedPoints)) out.push_back(k + 5);
    return out;
}

std::vector<TPassStatsWindow> PassStatsWindows(const TALogTracSatellite& log) {
    const auto idx = PassStatsSampleIndices(static_cast<int>(log.size()));
    // Reads one value per sampled row through the accessor it is given; an empty sample gives an
    // empty column, and the four windows are still described.
    const auto column = [&](auto field) {
        std::vector<double> v;
        v.reserve(idx.size());
        for (const int i : idx) v.push_back(field(log[static_cast<std::size_t>(i)]));
        return v;
    };
    const std::string seconds = FormTr(QT_TRANSLATE_NOOP("TGraphexForm", "Temps (sec)"));
    const std::string arcsec = FormTr(QT_TRANSLATE_NOOP("TGraphexForm", "Arcsec"));
    std::vector<TPassStatsWindow> w(4);

    w[0].left = 0, w[0].top = 0;
    w[0].x = column([](const TLogTracSatellite& s) { return s.Seconds; });
    w[0].curves = {
        {column([](const TLogTracSatellite& s) {
             // The two axis errors combine as the sides of a right angle: 3 and 4 arcsec give a
             // total of 5.
             return std::sqrt(s.Axe2_Error_arcsec * s.Axe2_Error_arcsec + s.Axe1_ErrorCor_arcsec * s.Axe1_ErrorCor_arcsec);
         }),
         FormTr(QT_TRANSLATE_NOOP("TGraphexForm", "Erreur totale")), clGraphRed},
        {column([](const TLogTracSatellite& s) { return s.Axe1_ErrorCor_arcsec; }),
         FormTr(QT_TRANSLATE_NOOP("TGraphexForm", "Erreur Axe 1")), clGraphBlue},
        {column([](const TLogTracSatellite& s) { return s.Axe2_Error_arcsec; }),
         FormTr(QT_TRANSLATE_NOOP("TGraphexForm", "Erreur Axe 2")), clGraphBlack}};
    w[0].xTitle = seconds, w[0].yTitle = arcsec;
    w[0].title = FormTr(QT_TRANSLATE_NOOP("TGraphexForm", "Erreur (arcsec) vs temps "));

    // Shared by both axes, which differ only in the accessors passed. The Total curve is read from
    // the log's own correction speed, not summed from the three others.
    const auto contributions = [&](TPassStatsWindow& win, auto p, auto i, auto d, auto total) {
        win.x = column([](const TLogTracSatellite& s) { return s.Seconds; });
        win.curves = {{column(p), "P", clGraphRed},
                      {column(i), "I", clGraphBlue},
                      {column(d), "D", clGraphGreen},
                      {column(total), "Total", clGraphBlack}};
        win.linked = true;
        win.xTitle = seconds, win.yTitle = arcsec;
    };
    w[1].left = 0, w[1].top = 300;
    contributions(
        w[1], [](const TLogTracSatellite& s) { return s.PropErrorAxe_1_Acss; },
        [](const TLogTracSatellite& s) { return s.InteErrorAxe_1_Acss; },
        [](const TLogTracSatellite& s) { return s.DerivErrorAxe_1_Acss; },
        [](const TLogTracSatellite& s) { return s.Correct_Axe1_Asec_Speed; });
    w[1].title = FormTr(QT_TRANSLATE_NOOP("TGraphexForm", "Contributions (Axe1)"));
    w[2].left = 0, w[2].top = 600;
    contributions(
        w[2], [](const TLogTracSatellite& s) { return s.PropErrorAxe_2_Acss; },
        [](const TLogTracSatellite& s) { return s.InteErrorAxe_2_Acss; },
        [](const TLogTracSatellite& s) { return s.DerivErrorAxe_2_Acss; },
        [](const TLogTracSatellite& s) { return s.Correct_Axe2_Asec_Speed; });
    w[2].title = FormTr(QT_TRANSLATE_NOOP("TGraphexForm", "Contributions (Axe2)"));

    // Here x is the axis 1 error instead of time, so the points show how the error spreads over
    // both axes.
    w[3].left = 600, w[3].top = 0;
    w[3].x = column([](const TLogTracSatellite& s) { return s.Axe1_ErrorCor_arcsec; });
    w[3].curves = {{column([](const TLogTracSatellite& s) { return s.Axe2_Error_arcsec; }), "", clGraphRed}};
    w[3].xTitle = FormTr(QT_TRANSLATE_NOOP("TGraphexForm", "Axe 1 (Arcsec)"));
    w[3].yTitle = FormTr(QT_TRANSLATE_NOOP("TGraphexForm", "Axe 2 (Arcsec)"));
    w[3].title = FormTr(QT_TRANSLATE_NOOP("TGraphexForm", "Erreur Plan image"));
    return w;
}

std::vector<TGraphexForm*> ShowSatPassStats(const TALogTracSatellite& Log) {
    std::vector<TGraphexForm*> forms;
    for (const TPassStatsWindow& w : PassStatsWindows(Log)) {
        // Created without a parent and never deleted here, because the form frees itself on
        // closing; the returned pointers are therefore good only while their windows stay open.
        auto* form = new TGraphexForm;
        form->SetClientSize(500, 300);
        form->move(w.left, w.top);
        Tgraphex& g = *form->GraphC;
        const int n = static_cast<int>(w.x.size());
        g.SetNSerieAxeX(n);
        for (std::size_t k = 0; k < w.curves.size(); ++k) {
            // The engine counts curves and points from 1 while the vectors start at 0, hence k + 1
            // here and p - 1 below.
            const int c = static_cast<int>(k) + 1;
            g.SetEx_AxeY(c, true);
            g.Pt_SerieY[c] = 2;
            g.Pt_Size[c] = 1;
            g.Pt_thickN[c] = 2;
            g.Pt_linked[c] = w.linked;
            g.Pt_Labels[c] = false;
            g.Color_SerieY[c] = w.curves[k].colour;
            g.NameSerie[c] = w.curves[k].legend;
        }
        g.AutoAxeX = g.AutoAxeY = true;
        for (int p = 1; p <= n; ++p) {
            g.SetValeurSerieX(p, w.x[static_cast<std::size_t>(p - 1)]);
            for (std::size_t k = 0; k < w.curves.size(); ++k)
                g.SetValeurSerieY(static_cast<int>(k) + 1, p, w.curves[k].y[static_cast<std::size_t>(p - 1)]);
        }
        g.AxeXlabel = w.xTitle;
        g.AxeYlabel = w.yTitle;
        g.Titre = w.title;
        // Appear takes the caption from the title and draws the picture, so the values, styles and
        // titles must all be in the engine by now.
        form->Appear();
        form->show();
        forms.push_back(form);
    }
    return forms;
}

// The returned list can be dropped since the windows manage their own lifetime; with the flag off,
// nothing is computed.
void DisplayStatsEndSatellite(bool dispPlotEnd, const TALogTracSatellite& log) {
    if (dispPlotEnd) ShowSatPassStats(log);
}

}  // namespace zarvik
