// A browser test of a report page, added to a copy of the page after its own scripts by
// check_in_browser.sh. It reads the trace in the page by itself and compares it with what the
// page drew (window.reportView): no script error; every series drawn as steps, so that between
// two rows far apart the plot holds the earlier row's value (a ramp fails); every event and key
// of the trace marked on every time plot; one cursor and one zoom for all time plots; the 3D
// view's canvas drawn where a vessel flew. It writes its finding into #check (data-check "ok"
// or "failed").
'use strict';

(function checkPage() {
  const problems = [];
  const facts = [];
  const text = document.getElementById('trace').textContent;

  // The trace's rows, read here on their own: time, vessel, field, value (CSV quoting undone).
  const rows = [];
  for (let i = text.indexOf('\n') + 1; i > 0 && i < text.length;) {
    const fields = [];
    while (fields.length < 4) {
      let value = '';
      if (text[i] === '"') {
        let j = i + 1;
        for (;;) {
          const quote = text.indexOf('"', j);
          value += text.slice(j, quote);
          if (text[quote + 1] === '"') { value += '"'; j = quote + 2; } else { i = quote + 1; break; }
        }
      } else {
        const end = fields.length < 3 ? text.indexOf(',', i) : text.indexOf('\n', i);
        value = text.slice(i, end < 0 ? text.length : end);
        i = end < 0 ? text.length : end;
      }
      fields.push(value);
      i++;  // the comma or the line break
    }
    rows.push({t: Number(fields[0]), vessel: fields[1], field: fields[2], value: fields[3]});
  }
  const byField = new Map();
  for (const row of rows) {
    const key = `${row.vessel}\n${row.field}`;
    if (!byField.has(key)) byField.set(key, []);
    byField.get(key).push(row);
  }
  const number = (value, component) => {
    const token = value.split(' ')[component];
    return /nan/i.test(token) ? NaN : /inf/i.test(token) ? (token[0] === '-' ? -Infinity : Infinity) : Number(token);
  };

  const view = window.reportView;
  const errors = window.reportErrors || [];
  if (errors.length) problems.push('script errors: ' + errors.join('; '));
  if (!view) {
    problems.push('the page made no view');
  } else {
    const end = view.endTime;
    const timePlots = view.charts.filter((plot) => plot.time);

    // The value a dataset's line shows at time t, as Chart.js draws it: stepped lines hold the
    // earlier point's value up to the next point, others join the points straight.
    const drawnAt = (dataset, t) => {
      const data = dataset.data;
      let k = data.length - 1;
      while (k >= 0 && data[k].x > t) k--;
      if (k < 0 || k + 1 >= data.length) return k < 0 ? undefined : data[k].y;
      const [p, q] = [data[k], data[k + 1]];
      if (p.y === null || q.y === null) return null;
      if (dataset.stepped === true || dataset.stepped === 'before') return p.y;
      if (dataset.stepped === 'after') return q.y;
      if (dataset.stepped === 'middle') return t < (p.x + q.x) / 2 ? p.y : q.y;
      return p.y + (q.y - p.y) * (t - p.x) / (q.x - p.x);
    };
    // The value of one or several fields (their mean) at t, from the trace: the last row at or before t.
    const heldAt = (trace, t) => {
      let sum = 0;
      for (const field of trace.fields) {
        const series = byField.get(`${trace.vessel}\n${field}`) || [];
        let last = null;
        for (const row of series) { if (row.t > t) break; last = row; }
        const value = last ? number(last.value, trace.component) : 0;
        if (!Number.isFinite(value)) return value;
        sum += value;
      }
      return sum / trace.fields.length;
    };
    let spans = 0;
    const ramps = [];
    for (const {title, chart} of timePlots) {
      for (const dataset of chart.data.datasets) {
        if (!dataset.trace) continue;
        const times = [...new Set(dataset.trace.fields.flatMap((field) =>
          (byField.get(`${dataset.trace.vessel}\n${field}`) || []).map((row) => row.t)))].sort((a, b) => a - b);
        // Between each two changes far apart (a hundredth of the run), at the middle.
        for (let k = 0; k + 1 < times.length; k++) {
          if (times[k + 1] - times[k] < end / 100) continue;
          const middle = (times[k] + times[k + 1]) / 2;
          const expected = heldAt(dataset.trace, middle);
          const seen = drawnAt(dataset, middle);
          spans++;
          const ok = Number.isFinite(expected) ? seen !== null && Math.abs(seen - expected) <= 1e-9 * Math.max(1, Math.abs(expected))
                                               : seen === null;
          if (!ok) ramps.push(`${title} / ${dataset.label} at ${middle.toFixed(2)} s: drawn ${seen}, the trace holds ${expected}`);
        }
      }
    }
    if (ramps.length) problems.push(`not drawn as steps (${ramps.length}): ` + ramps.slice(0, 5).join('; '));
    facts.push(`${spans} spans between rows held as steps`);

    // Every event and key row of the trace, marked on every time plot it falls in.
    const events = rows.filter((row) => row.field === 'event' || row.field === 'keydown');
    const missing = [];
    for (const {title, chart} of timePlots) {
      const drawnMarks = chart.$drawnMarks || [];
      const x = chart.scales.x;
      for (const event of events) {
        if (event.t < x.min || event.t > x.max) continue;
        const what = event.field === 'keydown' ? `key ${event.value.split(' ')[0]}` : event.value;
        const mark = drawnMarks.find((m) => Math.abs(m.t - event.t) < 1e-9 && m.labels.some((label) => label.includes(what)));
        if (!mark) missing.push(`${title}: ${event.vessel} ${what} at ${event.t} s`);
      }
    }
    if (missing.length) problems.push(`events not marked (${missing.length}): ` + missing.slice(0, 5).join('; '));
    facts.push(`${events.length} events marked on ${timePlots.length} time plots`);

    // One cursor and one zoom for all time plots: hovering over one plot moves the cursor (and
    // the 3D view's slider), dragging across one zooms all, a double click shows the whole run.
    if (timePlots.length) {
      const chart = timePlots[0].chart;
      const box = chart.canvas.getBoundingClientRect();
      const at = (fraction) => chart.chartArea.left + fraction * (chart.chartArea.right - chart.chartArea.left);
      const mouse = (type, fraction) => chart.canvas.dispatchEvent(new MouseEvent(type, {
        clientX: box.left + at(fraction), clientY: box.top + (chart.chartArea.top + chart.chartArea.bottom) / 2,
        bubbles: true}));
      mouse('mousemove', 0.5);
      const middle = chart.scales.x.getValueForPixel(at(0.5));
      if (view.cursor === null || Math.abs(view.cursor - middle) > end / 500) problems.push(`hovering put the cursor at ${view.cursor}, not ${middle}`);
      const slider = document.getElementById('time-slider');
      if (slider && Math.abs(Number(slider.value) - view.cursor) > end / 1000) problems.push('the 3D view\'s slider did not follow the cursor');
      const [from, to] = [chart.scales.x.getValueForPixel(at(0.25)), chart.scales.x.getValueForPixel(at(0.5))];
      mouse('mousedown', 0.25);
      mouse('mouseup', 0.5);
      const unzoomed = timePlots.filter((plot) => Math.abs(plot.chart.scales.x.min - from) > end / 500 ||
                                                  Math.abs(plot.chart.scales.x.max - to) > end / 500);
      if (unzoomed.length) problems.push(`a drag did not zoom ${unzoomed.length} plots: ${unzoomed[0].title}`);
      mouse('dblclick', 0.5);
      if (timePlots.some((plot) => plot.chart.scales.x.min !== 0 || Math.abs(plot.chart.scales.x.max - end) > 1e-9))
        problems.push('a double click did not show the whole run again');
      facts.push('cursor and zoom shared');
    }

    // The 3D view, where a vessel flew: off the ground faster than 30 m/s at some time.
    const flew = [...new Set(rows.map((row) => row.vessel))].some((vessel) => {
      const values = (field) => (byField.get(`${vessel}\n${field}`) || []).map((row) => Number(row.value));
      return values('landed').includes(0) && values('airspeed').some((speed) => speed > 30);
    });
    if (flew) {
      const lit = view.view3d && view.view3d.canvas ? view.view3d.drawnPixels() : 0;
      if (lit < 1000) problems.push(`3D view not drawn (${lit} pixels)`);
      else facts.push(`3D view drawn (${lit} pixels)`);
    }
  }
  const ok = !problems.length;
  const footer = document.createElement('footer');
  footer.id = 'check';
  footer.setAttribute('data-check', ok ? 'ok' : 'failed');
  footer.textContent = ok ? `browser check: ${facts.join(', ')}` : `browser check failed: ${problems.join(' | ')}`;
  document.body.append(footer);
})();
