// The report page: builds the summary, the plots, the 3D view and the final states from
// REPORT_SUMMARY, REPORT_DUMP and the trace's CSV text (in #trace); Chart.js draws the plots and
// three.js (inlined where a vessel flew) the 3D view. The trace is read generically: every field
// that changed gets a plot (numbers) or a timeline (texts), fields that never changed go to a
// table, so fields added to the trace later show up without a change here.
//
// A trace row means "this value from now on": every series is drawn as steps, carried to the end
// of the run; a value that is not a finite number leaves a gap with a red mark. The run's events
// (vessels created, refused and deleted, keys, time-acceleration changes, landings and lift-offs,
// the failure) are labelled vertical marks on every time plot. All time plots share one time
// cursor (which the 3D view's slider moves too) and one zoom.
//
// What is drawn is kept in window.reportView for a browser test to read; at the end the page
// writes its own verdict (no script error, every plot and the 3D view drawn) into #verdict.
'use strict';

const PALETTE = ['#1f77b4', '#d62728', '#2ca02c', '#ff7f0e', '#9467bd', '#8c564b', '#e377c2', '#17becf',
                 '#7f7f7f', '#bcbd22'];
const EARTH_RADIUS = 6371010;
const DEGREE = Math.PI / 180;
const GROUP_TYPES = ['main', 'retro', 'hover', 'pitch up', 'pitch down', 'yaw left', 'yaw right', 'bank left',
                     'bank right', 'right', 'left', 'up', 'down', 'forward', 'back'];
// The unit of each field of the trace, by its name.
const UNITS = [
  [/^(altitude|mesh\d+\.offset)$/, 'm'], [/^(airspeed|vspeed)$/, 'm/s'], [/^(mass|propellant\d+)$/, 'kg'],
  [/^(lon|lat|heading|pitch|bank)$/, '°'], [/^vrot$/, '°/s'], [/^mach$/, 'Mach number'],
  [/^dynpressure$/, 'Pa'], [/^gload$/, 'g'], [/^anim\d+$/, 'state (0 to 1)'], [/^thruster\d+$/, 'level (0 to 1)'],
  [/^accel$/, 'time acceleration (×)'], [/^mesh\d+\.visibility$/, 'visibility flags'],
];
const MARK_COLOURS = {vessel: '#7b3fa0', key: '#555555', accel: '#d9760b', ground: '#1d8a3a', failure: '#c00000'};

// What the page drew, for its own verdict and for a browser test.
const view = {
  endTime: 0, start: 0, end: 0, cursor: null,
  charts: [],      // {title, chart, time}: every plot
  marks: [],       // {t, labels, kind}: the run's events, one mark per time
  nonFinite: [],   // {vessel, field, t, value}
  view3d: null,    // {canvas, vessels, drawnPixels()}
  cursorListeners: [],
};
window.reportView = view;

function element(tag, attributes, ...children) {
  const node = document.createElement(tag);
  for (const [name, value] of Object.entries(attributes || {})) node.setAttribute(name, value);
  for (const child of children) node.append(child);
  return node;
}

function unitOf(field) {
  const found = UNITS.find(([pattern]) => pattern.test(field));
  return found ? found[1] : '';
}

// The trace's rows [time, vessel, field, value], with CSV quoting undone.
function parseCsv(text) {
  const rows = [];
  let i = text.indexOf('\n') + 1;
  while (i > 0 && i < text.length) {
    const row = [];
    for (;;) {
      let field = '';
      if (text[i] === '"') {
        let from = i + 1;
        for (;;) {
          const quote = text.indexOf('"', from);
          if (quote < 0) { field += text.slice(from); i = text.length; break; }
          field += text.slice(from, quote);
          if (text[quote + 1] === '"') { field += '"'; from = quote + 2; } else { i = quote + 1; break; }
        }
      } else {
        let end = i;
        while (end < text.length && text[end] !== ',' && text[end] !== '\n') end++;
        field = text.slice(i, end);
        i = end;
      }
      row.push(field);
      if (text[i] === ',') { i++; continue; }
      i++;
      break;
    }
    if (row.length === 4) rows.push([Number(row[0]), row[1], row[2], row[3]]);
  }
  return rows;
}

// series[vessel][field] = [[time, value text], ...] in time order.
function groupRows(rows) {
  const series = new Map();
  for (const [time, vessel, field, value] of rows) {
    if (!series.has(vessel)) series.set(vessel, new Map());
    const fields = series.get(vessel);
    if (!fields.has(field)) fields.set(field, []);
    fields.get(field).push([time, value]);
  }
  return series;
}

// A number as the trace writes it, "nan" and "inf" included; undefined for a text.
function parseNumber(token) {
  if (/^[-+]?nan$/i.test(token)) return NaN;
  if (/^[-+]?inf(inity)?$/i.test(token)) return token[0] === '-' ? -Infinity : Infinity;
  const number = Number(token);
  return token !== '' && !Number.isNaN(number) ? number : undefined;
}

// The numbers of a value ("1.5" or "0.1 2 3"), or null for a text.
function numbersOf(value) {
  const parts = value.split(' ');
  if (value === '' || parts.length > 3) return null;
  const numbers = parts.map(parseNumber);
  return numbers.every((n) => n !== undefined) ? numbers : null;
}

function isNumeric(points) { return points.every(([, value]) => numbersOf(value) !== null); }
function changed(points) { return points.length > 1; }

// A series as drawn: each value holds until the next row and the last one to the end of the run;
// a value that is not a finite number is a gap (its row listed for the warnings and marked).
function stepData(points, vessel, field, pick) {
  const data = [];
  const bad = [];
  let held = null;
  for (const [t, value] of points) {
    const y = pick(value);
    if (Number.isFinite(y)) {
      data.push({x: t, y});
      held = y;
    } else {
      if (held !== null) data.push({x: t, y: held});  // the value before holds up to the gap
      data.push({x: t, y: null});
      held = null;
      bad.push({t, value: y === undefined ? value : String(y)});
    }
  }
  if (held !== null && data.length && data[data.length - 1].x < view.endTime) data.push({x: view.endTime, y: held});
  for (const mark of bad) view.nonFinite.push({vessel, field, t: mark.t, value: mark.value});
  return {data, bad};
}

// A line of a plot: one component of fields of a vessel (the mean of several fields' values).
function traceLine(label, vessel, fields, points, component, pick) {
  const {data, bad} = stepData(points, vessel, fields.join('+'), pick || ((value) => (numbersOf(value) || [])[component]));
  return {label, data, bad, trace: {vessel, fields, component}};
}

// ---------------------------------------------------------------------------------------------
// Marks, cursor and zoom, shared by every time plot

const marksPlugin = {
  id: 'runMarks',
  afterDatasetsDraw(chart, args, options) {
    if (!options.time) return;
    const {ctx, chartArea: area, scales: {x}} = chart;
    chart.$drawnMarks = [];
    ctx.save();
    ctx.font = '10px system-ui, sans-serif';
    let lastLabel = -Infinity;
    for (const mark of view.marks) {
      if (mark.t < x.min || mark.t > x.max) continue;
      const px = x.getPixelForValue(mark.t);
      ctx.strokeStyle = MARK_COLOURS[mark.kind];
      ctx.lineWidth = 1;
      ctx.setLineDash([4, 3]);
      ctx.beginPath();
      ctx.moveTo(px, area.top);
      ctx.lineTo(px, area.bottom);
      ctx.stroke();
      // Labels along the line, where they do not overlap the one before.
      if (px - lastLabel > 11) {
        ctx.save();
        ctx.translate(px + 2, area.top + 2);
        ctx.rotate(Math.PI / 2);
        ctx.fillStyle = MARK_COLOURS[mark.kind];
        ctx.fillText(mark.labels.join(', '), 0, 0, area.bottom - area.top - 4);
        ctx.restore();
        lastLabel = px;
      }
      chart.$drawnMarks.push({t: mark.t, labels: mark.labels, px});
    }
    // Values that are not finite numbers: red crosses along the bottom.
    ctx.setLineDash([]);
    ctx.strokeStyle = MARK_COLOURS.failure;
    ctx.lineWidth = 2;
    for (const dataset of chart.data.datasets) {
      for (const bad of dataset.bad || []) {
        if (bad.t < x.min || bad.t > x.max) continue;
        const px = x.getPixelForValue(bad.t), py = area.bottom - 7;
        ctx.beginPath();
        ctx.moveTo(px - 5, py - 5); ctx.lineTo(px + 5, py + 5);
        ctx.moveTo(px - 5, py + 5); ctx.lineTo(px + 5, py - 5);
        ctx.stroke();
      }
    }
    if (view.cursor !== null && view.cursor >= x.min && view.cursor <= x.max) {
      const px = x.getPixelForValue(view.cursor);
      ctx.strokeStyle = '#000';
      ctx.lineWidth = 1;
      ctx.beginPath();
      ctx.moveTo(px, area.top);
      ctx.lineTo(px, area.bottom);
      ctx.stroke();
    }
    ctx.restore();
  },
};

let redrawPending = false;
function setCursor(t) {
  view.cursor = Math.max(0, Math.min(view.endTime, t));
  for (const listener of view.cursorListeners) listener(view.cursor);
  if (redrawPending) return;
  redrawPending = true;
  requestAnimationFrame(() => {
    redrawPending = false;
    for (const {chart, time} of view.charts) if (time) chart.draw();
  });
}

function setRange(start, end) {
  view.start = Math.max(0, start);
  view.end = Math.min(view.endTime, end);
  for (const {chart, time} of view.charts) {
    if (!time) continue;
    chart.options.scales.x.min = view.start;
    chart.options.scales.x.max = view.end;
    chart.update('none');
  }
  const note = document.getElementById('zoom');
  if (note) note.textContent = `showing ${view.start.toFixed(2)} to ${view.end.toFixed(2)} s`;
}

// Hovering moves the cursor; dragging across a plot zooms every plot to that span; a double
// click shows the whole run again.
function addTimeInteraction(chart) {
  const canvas = chart.canvas;
  let dragFrom = null;
  const timeAt = (event) => chart.scales.x.getValueForPixel(event.offsetX);
  canvas.addEventListener('mousemove', (event) => setCursor(timeAt(event)));
  canvas.addEventListener('mousedown', (event) => { dragFrom = event.offsetX; });
  canvas.addEventListener('mouseup', (event) => {
    if (dragFrom !== null && Math.abs(event.offsetX - dragFrom) > 5) {
      const [a, b] = [chart.scales.x.getValueForPixel(dragFrom), timeAt(event)].sort((p, q) => p - q);
      setRange(a, b);
    }
    dragFrom = null;
  });
  canvas.addEventListener('dblclick', () => setRange(0, view.endTime));
}

function addChart(parent, title, config, height, time = true) {
  const canvas = element('canvas');
  const box = element('div', {class: 'chart', style: `height:${height || 240}px`}, canvas);
  parent.append(element('figure', {}, element('figcaption', {}, title), box));
  config.options = Object.assign({animation: false, responsive: true, maintainAspectRatio: false,
                                  normalized: true, events: ['mousemove', 'mouseout', 'click']}, config.options || {});
  config.options.plugins = Object.assign({legend: {position: 'bottom'}, runMarks: {time}}, config.options.plugins || {});
  config.plugins = [marksPlugin];
  const chart = new Chart(canvas, config);
  view.charts.push({title, chart, time});
  if (time) addTimeInteraction(chart);
  return chart;
}

function lineDataset(line, index, extra) {
  const colour = PALETTE[index % PALETTE.length];
  return Object.assign({label: line.label, data: line.data, bad: line.bad, trace: line.trace, borderColor: colour,
                        backgroundColor: colour, pointRadius: 0, borderWidth: 1.5, stepped: true, spanGaps: false},
                       extra);
}

function timeAxis() {
  return {type: 'linear', min: view.start, max: view.end, title: {display: true, text: 'time (s)'}};
}

function valueAxis(unit, extra) { return Object.assign({title: {display: true, text: unit || 'value'}}, extra); }

// Step plots over time, at most eight lines a plot, shared out evenly; all lines in one unit.
function addLinePlots(parent, title, lines, unit, height) {
  const plots = Math.ceil(lines.length / 8);
  const size = Math.ceil(lines.length / plots);
  for (let first = 0; first < lines.length; first += size) {
    const part = lines.slice(first, first + size);
    addChart(parent, plots > 1 ? `${title} (${first / size + 1} of ${plots})` : title, {
      type: 'line',
      data: {datasets: part.map((line, k) => lineDataset(line, first + k))},
      options: {scales: {x: timeAxis(), y: valueAxis(unit)}},
    }, height);
  }
}

// Texts over time as bars of one colour per distinct text, a row per field.
function addTimeline(parent, title, fields) {
  const colours = new Map();
  const colour = (value) => {
    if (!colours.has(value)) colours.set(value, PALETTE[colours.size % PALETTE.length]);
    return colours.get(value);
  };
  const datasets = fields.map((field) => {
    const data = field.points.map(([t, value], k) => {
      const end = k + 1 < field.points.length ? field.points[k + 1][0] : view.endTime;
      return {x: [t, Math.max(end, t + view.endTime / 1000)], y: field.label, text: value};
    });
    return {label: field.label, data, backgroundColor: data.map((bar) => colour(bar.text)), grouped: false,
            barPercentage: 0.8};
  });
  addChart(parent, title, {
    type: 'bar',
    data: {labels: fields.map((field) => field.label), datasets},
    options: {
      indexAxis: 'y',
      scales: {x: timeAxis(), y: {type: 'category', title: {display: true, text: 'field'}}},
      // A legend of the texts by colour where there are few; many (HUD texts) show on hovering.
      plugins: {legend: {display: colours.size <= 12, onClick: null,
                         labels: {generateLabels: () => [...colours].map(([text, fill]) =>
                           ({text, fillStyle: fill, strokeStyle: fill}))}},
                tooltip: {callbacks: {label: (item) => `${item.raw.x[0].toFixed(2)} s: ${item.raw.text}`}}},
    },
  }, 70 + 30 * fields.length + (colours.size <= 12 ? 25 * Math.ceil(colours.size / 6) : 0));
}

// Metres east and north of a reference point.
function eastNorth(lon, lat, reference) {
  return {x: (lon - reference.lon) * DEGREE * EARTH_RADIUS * Math.cos(reference.lat * DEGREE),
          y: (lat - reference.lat) * DEGREE * EARTH_RADIUS};
}

// The values of several fields at every time any of them changed (each holding until its next row).
function joined(fields, names) {
  const times = [...new Set(names.flatMap((name) => (fields.get(name) || []).map(([t]) => t)))].sort((a, b) => a - b);
  const cursor = names.map(() => 0);
  const last = names.map(() => null);
  return times.map((t) => {
    names.forEach((name, k) => {
      const points = fields.get(name) || [];
      while (cursor[k] < points.length && points[cursor[k]][0] <= t) last[k] = parseNumber(points[cursor[k]++][1]);
    });
    return [t, ...last];
  });
}

function addGroundTrack(parent, fields, reference, referenceName) {
  const track = joined(fields, ['lon', 'lat', 'heading']).filter(([, lon, lat]) => Number.isFinite(lon) && Number.isFinite(lat));
  const points = track.map(([t, lon, lat, heading]) => Object.assign(eastNorth(lon, lat, reference), {t, heading}));
  // A few arrows along the way show the heading.
  const step = Math.max(1, Math.floor(points.length / 12));
  const arrows = points.filter((p, k) => k % step === 0 || k === points.length - 1);
  // The same span of metres on both axes, so that the track keeps its shape.
  const range = (axis) => [Math.min(...points.map((p) => p[axis])), Math.max(...points.map((p) => p[axis]))];
  const [xs, ys] = [range('x'), range('y')];
  const half = Math.max(xs[1] - xs[0], ys[1] - ys[0], 10) * 0.55;
  const around = (r) => ({min: (r[0] + r[1]) / 2 - half, max: (r[0] + r[1]) / 2 + half});
  addChart(parent, `ground track, metres east and north of ${referenceName}, arrows pointing along the heading`, {
    type: 'scatter',
    data: {datasets: [
      {label: 'track', data: points, showLine: true, borderColor: PALETTE[0], backgroundColor: PALETTE[0], pointRadius: 0,
       borderWidth: 1.5},
      {label: 'heading', data: arrows, borderColor: PALETTE[1], backgroundColor: PALETTE[1], pointStyle: 'triangle',
       pointRadius: 6, pointRotation: arrows.map((p) => p.heading || 0)},
    ]},
    options: {
      scales: {x: Object.assign(around(xs), {title: {display: true, text: 'east (m)'}}),
               y: Object.assign(around(ys), {title: {display: true, text: 'north (m)'}})},
      plugins: {tooltip: {callbacks: {label: (item) => `${item.raw.t.toFixed(2)} s: ${item.raw.x.toFixed(1)} m east, ` +
                                                    `${item.raw.y.toFixed(1)} m north, heading ${(item.raw.heading || 0).toFixed(1)}°`}}},
    },
  }, 360, false);
}

// Whether a vessel flew: off the ground faster than 30 m/s at some time (not only carried along
// the ground by another).
function flew(fields) {
  const landed = fields.get('landed') || [];
  return landed.some(([, value]) => value === '0') &&
         (fields.get('airspeed') || []).some(([, value]) => parseNumber(value) > 30);
}

// The flight plots of a flying vessel; the fields it takes are added to used.
function addFlightPlots(section, vessel, fields, used) {
  const line = (field, label, component = 0) => {
    used.add(field);
    return traceLine(label, vessel, [field], fields.get(field) || [], component);
  };
  const has = (field) => changed(fields.get(field) || []);
  const speeds = ['airspeed', 'vspeed'].filter(has);
  addChart(section, 'altitude and speeds', {
    type: 'line',
    data: {datasets: [lineDataset(line('altitude', 'altitude (m)'), 0)].concat(
      speeds.map((field, k) => lineDataset(line(field, field === 'airspeed' ? 'airspeed (m/s)' : 'vertical speed (m/s)'),
                                           k + 1, {yAxisID: 'speed'})))},
    options: {scales: {x: timeAxis(), y: valueAxis('m'),
                       speed: valueAxis('m/s', {position: 'right', display: speeds.length > 0})}},
  }, 280);
  const attitude = ['pitch', 'bank', 'heading'].filter(has);
  if (attitude.length) addLinePlots(section, 'attitude: pitch above the horizon, bank (right side down), heading',
                                    attitude.map((field) => line(field, `${field} (°)`)), '°');
  if (has('vrot')) {
    const axes = ['about x (pitch)', 'about y (yaw)', 'about z (roll)'];
    addLinePlots(section, 'angular rates in the vessel frame', axes.map((axis, c) => line('vrot', `${axis} (°/s)`, c)), '°/s');
  }
  for (const [field, title] of [['mach', 'Mach number'], ['dynpressure', 'dynamic pressure'], ['gload', 'g-load']]) {
    if (has(field)) addLinePlots(section, title, [line(field, `${title} (${unitOf(field)})`)], unitOf(field), 200);
  }
}

// A vessel's section, added to the page first so that its plots are laid out as they are made.
function addVesselSection(main, name, record, fields, context) {
  const section = main.appendChild(element('section', {class: 'vessel', id: `vessel-${name}`}));
  const what = record ? `${record.class}${record.module ? ', module ' + record.module : ''}` : 'deleted during the run';
  section.append(element('h2', {}, name, element('span', {class: 'what'}, ` (${what})`)));
  const used = new Set(['event', 'keydown', 'failure']);
  const take = (field) => { used.add(field); return fields.get(field) || []; };

  // Fields that never changed: one table.
  const still = [...fields.keys()].filter((field) => !used.has(field) && !changed(fields.get(field)));
  still.forEach((field) => used.add(field));

  // Where it went: ground vessels a track over the ground, flying ones their flight.
  const moved = changed(fields.get('lon') || []) || changed(fields.get('lat') || []);
  const landed = fields.get('landed') || [];
  if (moved && landed.some(([, value]) => value === '1') && !context.flying.has(name))
    addGroundTrack(section, fields, context.reference, context.referenceName);
  ['lon', 'lat'].forEach((field) => used.add(field));
  if (context.flying.has(name)) addFlightPlots(section, name, fields, used);

  // Every animation by its name.
  const animationName = (field) => {
    const index = Number(field.slice(4));
    const named = record && record.animations && record.animations[index] && record.animations[index].name;
    return named ? `${named} (${field})` : field;
  };
  const moving = [...fields.keys()].filter((field) => /^anim\d+$/.test(field) && !used.has(field))
    .sort((a, b) => Number(a.slice(4)) - Number(b.slice(4)));
  if (moving.length)
    addLinePlots(section, 'animation states', moving.map((field) =>
      traceLine(animationName(field), name, [field], take(field), 0)), unitOf('anim0'));

  // Thruster group levels (the mean level of their thrusters) and propellant masses.
  const thrusters = [...fields.keys()].filter((field) => /^thruster\d+$/.test(field) && !used.has(field));
  if (thrusters.length && record && record.groups) {
    const groups = record.groups.map((group) => {
      const names = group.thrusters.map((k) => `thruster${k}`).filter((field) => fields.has(field));
      const points = joined(fields, names).map(([t, ...levels]) =>
        [t, levels.reduce((sum, level) => sum + (level === null ? 0 : level), 0) / Math.max(1, levels.length)]);
      const label = GROUP_TYPES[group.type] || `group type ${group.type}`;
      return traceLine(label, name, names, points, 0, (value) => value);
    }).filter((group) => group.data.length);
    if (groups.length) addLinePlots(section, 'thruster group levels (mean of their thrusters)', groups, unitOf('thruster0'));
  }
  thrusters.forEach((field) => used.add(field));
  const tanks = [...fields.keys()].filter((field) => /^propellant\d+$/.test(field) && !used.has(field));
  if (tanks.length)
    addLinePlots(section, 'propellant', tanks.map((field) => traceLine(`${field} (kg)`, name, [field], take(field), 0)), 'kg');

  // What else changed: numbers as plots, a line per component; texts as timelines.
  const rest = [...fields.keys()].filter((field) => !used.has(field));
  const texts = [], huds = [];
  for (const field of rest) {
    const points = fields.get(field);
    if (/^hud\d+$/.test(field)) { huds.push({label: field, points}); continue; }
    if (/\.visibility$|^landed$/.test(field) || !isNumeric(points)) { texts.push({label: field, points}); continue; }
    const width = numbersOf(points[0][1]).length;
    const lines = [];
    for (let c = 0; c < width; c++) {
      const line = traceLine(width === 1 ? field : `${field} ${'xyz'[c]}`, name, [field], points, c);
      if (width === 1 || new Set(line.data.map((p) => p.y)).size > 1) lines.push(line);
    }
    const unit = unitOf(field);
    addLinePlots(section, unit ? `${field} (${unit})` : field, lines, unit);
  }
  if (texts.length) addTimeline(section, 'states over time', texts);
  if (huds.length) addTimeline(section, 'HUD texts over time', huds);

  if (still.length) {
    section.append(element('h3', {}, 'unchanged during the run'),
                   table(['field', 'value', 'unit'], still.map((field) => [
                     /^anim\d+$/.test(field) ? animationName(field) : field, fields.get(field)[0][1], unitOf(field)])));
  }
  if (record) {
    section.append(element('details', {}, element('summary', {}, 'final state (from the dump)'),
                           element('pre', {}, JSON.stringify(record, null, 2))));
  }
}

function table(headings, rows) {
  return element('table', {}, element('tr', {}, ...headings.map((h) => element('th', {}, h))),
                 ...rows.map((row) => element('tr', {}, ...row.map((cell) => element('td', {}, String(cell))))));
}

// ---------------------------------------------------------------------------------------------
// The run's events

// The marks of the trace's events and keys, the time acceleration's changes and the failure,
// one mark per time with the labels of everything that happened then.
function collectMarks(series, failure) {
  const events = [];
  let accelEvents = false;
  for (const [vessel, fields] of series) {
    for (const [t, text] of fields.get('event') || []) {
      const accel = /^accel x/.test(text);
      accelEvents = accelEvents || accel;
      const kind = accel ? 'accel' : /^(landed|liftoff)$/.test(text) ? 'ground' : 'vessel';
      events.push({t, kind, label: accel && vessel === '-' ? text : `${vessel} ${text}`});
    }
    for (const [t, text] of fields.get('keydown') || []) {
      const [key, outcome] = text.split(' ');
      events.push({t, kind: 'key', label: `${vessel} key ${key}${outcome === 'passed' ? ' (passed on)' : ''}`});
    }
  }
  // Without accel events, the changes of the run's time acceleration.
  const accel = (series.get('-') || new Map()).get('accel') || [];
  if (!accelEvents) for (const [t, value] of accel.slice(1)) events.push({t, kind: 'accel', label: `accel x${Number(value)}`});
  if (failure) events.push({t: failure.time, kind: 'failure', label: 'the run failed'});
  events.sort((a, b) => a.t - b.t);
  const marks = [];
  for (const event of events) {
    const last = marks[marks.length - 1];
    if (last && last.t === event.t) {
      last.labels.push(event.label);
      if (event.kind === 'failure' || last.kind === 'key') last.kind = event.kind;
    } else {
      marks.push({t: event.t, kind: event.kind, labels: [event.label]});
    }
  }
  return marks;
}

// ---------------------------------------------------------------------------------------------
// Summary

function failureBanner(failure) {
  const where = [['vessel', failure.vessel], ['module', failure.module], ['callback', failure.callback],
                 ['key', failure.key], ['host call', failure.call]].filter(([, value]) => value);
  return element('div', {class: 'failure', id: 'failure'},
                 element('strong', {}, `This run failed at step ${failure.step} (t = ${Number(failure.time).toFixed(3)} s): `),
                 String(failure.message),
                 where.length ? element('div', {}, where.map(([what, value]) => `${what} ${value}`).join(', ')) : '',
                 element('div', {}, 'What follows is the run up to the failing step.'));
}

function summarySection(summary, dump, series) {
  const section = element('section', {class: 'summary'});
  if (dump.failure) section.append(failureBanner(dump.failure));
  section.append(element('h1', {}, summary.scenario));
  const vessels = dump.vessels || [];
  const thinned = summary.keptRows < summary.traceRows;
  section.append(table(['', ''], [
    ['simulated time', `${view.endTime.toFixed(3)} s`],
    ['step', `${summary.step} s`],
    ['trace sampled', summary.traceEvery > 0 ? `every ${summary.traceEvery} s` : 'after every step'],
    ['trace in this page', thinned ? `${summary.keptRows} of ${summary.traceRows} rows: per 1/${summary.thinColumns} of ` +
                                     'the run the first, last, lowest and highest of each field, and every event'
                                   : 'every row'],
    ['host build', summary.hostBuild],
    ['program', summary.program],
    ['script', summary.script || 'none'],
    ['focus at the end', dump.focus || 'none'],
  ]));
  section.append(element('h3', {}, 'vessels at the end'),
                 table(['name', 'class', 'module'], vessels.map((v) => [v.name, v.class, v.module || '(none)'])));
  const gone = [...series.keys()].filter((name) => name !== '-' && !vessels.some((v) => v.name === name));
  if (gone.length) section.append(element('p', {}, 'Deleted during the run: ' + gone.join(', ')));
  if (Array.isArray(dump.events) && dump.events.length) {
    const keys = [...new Set(dump.events.flatMap((event) => Object.keys(event)))];
    const rows = table(keys, dump.events.map((event) => keys.map((key) =>
      typeof event[key] === 'object' && event[key] !== null ? JSON.stringify(event[key]) : (event[key] ?? ''))));
    section.append(element('h3', {}, 'events'),
                   dump.events.length > 30 ? element('details', {}, element('summary', {}, `${dump.events.length} events`), rows) : rows);
  }
  const warnings = (dump.warnings || []).map((w) => (typeof w === 'string' ? w : JSON.stringify(w)));
  // Every series with values that are not numbers, once, with where it first happened.
  const seen = new Map();
  for (const bad of view.nonFinite) {
    const key = `${bad.vessel} ${bad.field}`;
    if (!seen.has(key)) seen.set(key, {first: bad, count: 0});
    seen.get(key).count++;
  }
  for (const [key, {first, count}] of seen)
    warnings.push(`${key}: ${first.value} at ${first.t.toFixed(3)} s${count > 1 ? ` and ${count - 1} more row${count > 2 ? 's' : ''}` : ''} (drawn as a gap, marked ×)`);
  section.append(element('h3', {}, 'warnings'),
                 warnings.length ? element('ul', {class: 'warnings'}, ...warnings.map((w) => element('li', {}, w)))
                                 : element('p', {}, 'none'));
  if (summary.scriptLines.length) {
    const lines = table(['time (s)', 'event'], summary.scriptLines.map(([t, text]) => [t.toFixed(2), text]));
    section.append(element('h3', {}, 'the script\'s events'),
                   summary.scriptLines.length > 30 ? element('details', {}, element('summary', {}, `${summary.scriptLines.length} events`), lines) : lines);
  }
  return section;
}

function toolbar() {
  const time = element('span', {id: 'cursor-time'}, 'move over a plot for the time cursor');
  view.cursorListeners.push((t) => { time.textContent = `cursor at ${t.toFixed(2)} s`; });
  const whole = element('button', {type: 'button'}, 'whole run');
  whole.addEventListener('click', () => setRange(0, view.endTime));
  return element('div', {class: 'toolbar'}, time, ' · ', element('span', {id: 'zoom'}, 'showing the whole run'), ' ',
                 whole, element('span', {class: 'note'}, ' drag across a plot to zoom all plots, double-click for the whole run'));
}

// ---------------------------------------------------------------------------------------------
// 3D view

// Where a vessel is and how it is turned, in the view's axes: the planet's centre at the origin,
// one planet radius as the unit, the polar axis up; the host's frame has its z axis mirrored, so
// that the view is not a mirror image.
function viewAxes(lon, lat) {
  const [cl, sl, co, so] = [Math.cos(lat), Math.sin(lat), Math.cos(lon), Math.sin(lon)];
  return {
    up: new THREE.Vector3(cl * co, sl, -cl * so),
    east: new THREE.Vector3(-so, 0, -co),
    north: new THREE.Vector3(-sl * co, cl, sl * so),
  };
}

function placeVessel(object, row, size) {
  const [, lon, lat, altitude, heading, pitch, bank] = row;
  const {up, east, north} = viewAxes(lon * DEGREE, lat * DEGREE);
  const [h, p, b] = [(heading || 0) * DEGREE, (pitch || 0) * DEGREE, (bank || 0) * DEGREE];
  const level = north.clone().multiplyScalar(Math.cos(h)).add(east.clone().multiplyScalar(Math.sin(h)));
  const forward = level.clone().multiplyScalar(Math.cos(p)).add(up.clone().multiplyScalar(Math.sin(p)));
  const top0 = level.clone().multiplyScalar(-Math.sin(p)).add(up.clone().multiplyScalar(Math.cos(p)));
  const right0 = east.clone().multiplyScalar(Math.cos(h)).sub(north.clone().multiplyScalar(Math.sin(h)));
  const right = right0.clone().multiplyScalar(Math.cos(b)).sub(top0.clone().multiplyScalar(Math.sin(b)));
  const top = right0.clone().multiplyScalar(Math.sin(b)).add(top0.clone().multiplyScalar(Math.cos(b)));
  object.matrix.makeBasis(right.multiplyScalar(size), top.multiplyScalar(size), forward.multiplyScalar(size));
  object.matrix.setPosition(up.multiplyScalar(1 + altitude / EARTH_RADIUS));
  object.matrixWorldNeedsUpdate = true;
}

// The last row at or before t (rows in time order), or null.
function rowAt(rows, t) {
  let low = 0, high = rows.length - 1, found = -1;
  while (low <= high) {
    const middle = (low + high) >> 1;
    if (rows[middle][0] <= t) { found = middle; low = middle + 1; } else { high = middle - 1; }
  }
  return found < 0 ? null : rows[found];
}

function add3dView(main, series, flying) {
  const section = main.appendChild(element('section', {class: 'view3d', id: 'view3d'}));
  section.append(element('h2', {}, 'the flight in 3D', element('span', {class: 'what'},
    ' (drag to turn, wheel to zoom; the slider moves the plots\' time cursor)')));
  const vessels = flying.map((name, k) => {
    const fields = series.get(name);
    const rows = joined(fields, ['lon', 'lat', 'altitude', 'heading', 'pitch', 'bank'])
      .filter((row) => row.slice(1, 4).every(Number.isFinite));
    const deleted = (fields.get('event') || []).find(([, text]) => text === 'deleted');
    return {name, rows, colour: PALETTE[k % PALETTE.length], from: rows.length ? rows[0][0] : 0,
            until: deleted ? deleted[0] : view.endTime};
  }).filter((vessel) => vessel.rows.length);
  let renderer;
  try {
    renderer = new THREE.WebGLRenderer({antialias: true, preserveDrawingBuffer: true});
  } catch (error) {
    section.append(element('p', {class: 'note'}, 'This browser gives the page no WebGL: no 3D view.'));
    view.view3d = {error: String(error)};
    return;
  }
  const width = Math.max(300, section.clientWidth || 1000), height = 520;
  renderer.setSize(width, height);
  renderer.setClearColor('#0b1020');
  section.append(renderer.domElement);
  const scene = new THREE.Scene();
  scene.add(new THREE.AmbientLight(0xffffff, 0.55));
  const sun = new THREE.DirectionalLight(0xffffff, 0.7);
  sun.position.set(-3, 2, 2);
  scene.add(sun);
  scene.add(new THREE.Mesh(new THREE.SphereGeometry(1, 96, 48), new THREE.MeshPhongMaterial({color: '#33463f'})));
  // Meridians and parallels every 30°.
  const grid = [];
  for (let lon = 0; lon < 360; lon += 30)
    for (let lat = -90; lat < 90; lat += 3)
      grid.push(viewAxes(lon * DEGREE, lat * DEGREE).up.multiplyScalar(1.001), viewAxes(lon * DEGREE, (lat + 3) * DEGREE).up.multiplyScalar(1.001));
  for (let lat = -60; lat <= 60; lat += 30)
    for (let lon = 0; lon < 360; lon += 3)
      grid.push(viewAxes(lon * DEGREE, lat * DEGREE).up.multiplyScalar(1.001), viewAxes((lon + 3) * DEGREE, lat * DEGREE).up.multiplyScalar(1.001));
  scene.add(new THREE.LineSegments(new THREE.BufferGeometry().setFromPoints(grid),
                                   new THREE.LineBasicMaterial({color: '#8aa39a', transparent: true, opacity: 0.4})));
  // Each vessel's path and a cone along its forward axis with a fin on its top.
  const legend = element('p', {class: 'legend3d'});
  for (const vessel of vessels) {
    const points = vessel.rows.map(([, lon, lat, altitude]) =>
      viewAxes(lon * DEGREE, lat * DEGREE).up.multiplyScalar(1 + altitude / EARTH_RADIUS));
    scene.add(new THREE.Line(new THREE.BufferGeometry().setFromPoints(points),
                             new THREE.LineBasicMaterial({color: vessel.colour})));
    const shape = new THREE.Group();
    const material = new THREE.MeshPhongMaterial({color: vessel.colour});
    const cone = new THREE.Mesh(new THREE.ConeGeometry(0.25, 1, 16), material);
    cone.rotation.x = Math.PI / 2;  // its tip along the forward axis (+z)
    const fin = new THREE.Mesh(new THREE.BoxGeometry(0.04, 0.4, 0.4), material);
    fin.position.set(0, 0.3, -0.25);
    shape.add(cone, fin);
    shape.matrixAutoUpdate = false;
    scene.add(shape);
    vessel.shape = shape;
    legend.append(element('span', {style: `color:${vessel.colour}`}, `■ ${vessel.name} `));
  }
  section.append(legend);

  // The camera circles the middle of the paths, from above it and a little south, far enough to
  // see them all (and the whole planet for paths around it); the shapes keep their size on screen.
  const all = vessels.flatMap((vessel) => vessel.rows.map(([, lon, lat, altitude]) =>
    viewAxes(lon * DEGREE, lat * DEGREE).up.multiplyScalar(1 + altitude / EARTH_RADIUS)));
  const target = all.reduce((sum, p) => sum.add(p), new THREE.Vector3()).multiplyScalar(1 / Math.max(1, all.length));
  const spread = Math.max(0.02, ...all.map((p) => p.distanceTo(target)));
  if (target.length() < 0.5) target.set(0, 0, 0);
  const camera = new THREE.PerspectiveCamera(40, width / height, 0.0001, 100);
  const [lon0, lat0] = target.length() ? [Math.atan2(-target.z, target.x), Math.asin(target.y / target.length())] : [0, 0];
  const orbit = {lon: lon0, lat: Math.max(-1.4, lat0 - 0.6), distance: Math.min(6, spread * 3)};
  const render = () => {
    const {up} = viewAxes(orbit.lon, orbit.lat);
    camera.position.copy(target).add(up.multiplyScalar(orbit.distance));
    camera.lookAt(target);
    renderer.render(scene, camera);
  };
  const size = () => orbit.distance * 0.05;
  const slider = element('input', {type: 'range', min: 0, max: view.endTime, step: view.endTime / 2000 || 1, value: 0,
                                   id: 'time-slider', style: 'width:100%'});
  const label = element('span', {}, 't = 0.00 s');
  const place = (t) => {
    for (const vessel of vessels) {
      const row = rowAt(vessel.rows, t);
      vessel.shape.visible = row !== null && t >= vessel.from && t <= vessel.until;
      if (row) placeVessel(vessel.shape, row, size());
    }
    label.textContent = `t = ${t.toFixed(2)} s`;
    slider.value = t;
    render();
  };
  slider.addEventListener('input', () => setCursor(Number(slider.value)));
  view.cursorListeners.push(place);
  section.append(element('div', {class: 'slider'}, slider, label));
  const canvas = renderer.domElement;
  let drag = null;
  canvas.addEventListener('mousedown', (event) => { drag = {x: event.clientX, y: event.clientY}; });
  window.addEventListener('mouseup', () => { drag = null; });
  canvas.addEventListener('mousemove', (event) => {
    if (!drag) return;
    orbit.lon -= (event.clientX - drag.x) * 0.005;
    orbit.lat = Math.max(-1.5, Math.min(1.5, orbit.lat + (event.clientY - drag.y) * 0.005));
    drag = {x: event.clientX, y: event.clientY};
    render();
  });
  canvas.addEventListener('wheel', (event) => {
    event.preventDefault();
    orbit.distance = Math.max(0.002, Math.min(20, orbit.distance * Math.exp(event.deltaY * 0.001)));
    place(view.cursor || 0);
  });
  place(0);
  view.view3d = {canvas, vessels: vessels.map((vessel) => vessel.name), drawnPixels: () => litPixels(canvas)};
}

// How many pixels of a canvas differ from its top-left corner (the background).
function litPixels(canvas) {
  const copy = element('canvas');
  copy.width = canvas.width;
  copy.height = canvas.height;
  const context = copy.getContext('2d');
  context.drawImage(canvas, 0, 0);
  const pixels = context.getImageData(0, 0, copy.width, copy.height).data;
  let lit = 0;
  for (let i = 0; i < pixels.length; i += 4)
    if (pixels[i] !== pixels[0] || pixels[i + 1] !== pixels[1] || pixels[i + 2] !== pixels[2]) lit++;
  return lit;
}

// ---------------------------------------------------------------------------------------------
// Verdict and page

// Whether a chart has data and its canvas shows anything.
function drawn(chart) {
  const points = chart.data.datasets.reduce((sum, dataset) => sum + dataset.data.length, 0);
  if (!points) return false;
  const canvas = chart.canvas;
  if (!canvas.width || !canvas.height) return false;
  const pixels = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
  for (let i = 3; i < pixels.length; i += 4) if (pixels[i]) return true;
  return false;
}

function writeVerdict() {
  const problems = (window.reportErrors || []).slice();
  for (const {title, chart} of view.charts) if (!drawn(chart)) problems.push('empty plot: ' + title);
  if (view.view3d && view.view3d.canvas && view.view3d.drawnPixels() < 1000) problems.push('3D view not drawn');
  const ok = !problems.length;
  const text = ok ? `page check: ${view.charts.length ? view.charts.length + ' plots drawn' : 'nothing changed, no plots'}` +
                    `${view.view3d && view.view3d.canvas ? ', 3D view drawn' : ''}, no script errors`
                  : `page check failed: ${problems.join('; ')}`;
  document.body.append(element('footer', {id: 'verdict', 'data-verdict': ok ? 'ok' : 'failed'}, text));
}

function render() {
  const main = document.getElementById('report');
  const dump = REPORT_DUMP;
  // textContent, not value: the trace's text exactly as the page holds it.
  const series = groupRows(parseCsv(document.getElementById('trace').textContent));
  // The end of the run, without the last digits of summed steps (60000.0000000002).
  view.endTime = view.end = typeof dump.time === 'number' ? Math.round(dump.time * 1e6) / 1e6 : 0;
  view.marks = collectMarks(series, dump.failure);
  const summary = main.appendChild(element('div'));
  main.append(toolbar());
  // Tracks are measured from the pad where there is one, else from each vessel's first position.
  const vessels = dump.vessels || [];
  const pad = vessels.find((v) => v.name === 'LP39_VARN');
  const flying = new Set([...series].filter(([name, fields]) => name !== '-' && flew(fields)).map(([name]) => name));
  if (flying.size && typeof THREE !== 'undefined') add3dView(main, series, [...flying]);
  const run = series.get('-');
  if (run) {
    const section = main.appendChild(element('section', {class: 'vessel', id: 'run'}));
    section.append(element('h2', {}, 'the run'));
    const accel = run.get('accel');
    if (accel && changed(accel)) addLinePlots(section, 'time acceleration', [traceLine('time acceleration', '-', ['accel'], accel, 0)], unitOf('accel'), 180);
    else if (accel) section.append(element('p', {}, `Time acceleration x${Number(accel[0][1])} throughout.`));
  }
  for (const [name, fields] of series) {
    if (name === '-') continue;
    const record = vessels.find((v) => v.name === name);
    const lon = fields.get('lon'), lat = fields.get('lat');
    const start = lon && lat ? {lon: Number(lon[0][1]), lat: Number(lat[0][1])} : {lon: 0, lat: 0};
    const context = {reference: pad ? pad.status : start, referenceName: pad ? 'the pad' : 'its start', flying};
    addVesselSection(main, name, record, fields, context);
  }
  // The summary last, once the plots have found every value that is not a number.
  summary.replaceWith(summarySection(REPORT_SUMMARY, dump, series));
}

try {
  render();
} catch (error) {
  (window.reportErrors = window.reportErrors || []).push(String(error && error.stack || error));
}
writeVerdict();
