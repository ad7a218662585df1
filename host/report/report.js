// The report page: builds the summary, the plots and the final states from REPORT_SUMMARY,
// REPORT_DUMP and the trace's CSV text (in #trace), with Chart.js doing all the drawing. The trace is read
// generically: every field that changed gets a plot (numbers) or a timeline (texts), so fields
// added to the trace later show up without a change here. At the end the page writes its own
// verdict (no script error, every plot drawn) into #verdict, for a browser test to read.
'use strict';

const PALETTE = ['#1f77b4', '#d62728', '#2ca02c', '#ff7f0e', '#9467bd', '#8c564b', '#e377c2', '#17becf',
                 '#7f7f7f', '#bcbd22'];
const EARTH_RADIUS = 6371010;
const DEGREE = Math.PI / 180;
const GROUP_TYPES = ['main', 'retro', 'hover', 'pitch up', 'pitch down', 'yaw left', 'yaw right', 'bank left',
                     'bank right', 'right', 'left', 'up', 'down', 'forward', 'back'];
const charts = [];

function element(tag, attributes, ...children) {
  const node = document.createElement(tag);
  for (const [name, value] of Object.entries(attributes || {})) node.setAttribute(name, value);
  for (const child of children) node.append(child);
  return node;
}

// The trace's rows [time, vessel, field, value], with CSV quoting undone.
function parseCsv(text) {
  const rows = [];
  let i = text.indexOf('\n') + 1;
  while (i < text.length) {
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

// The numbers of a value ("1.5" or "0.1 2 3"), or null for a text.
function numbersOf(value) {
  const parts = value.split(' ');
  const numbers = parts.map(Number);
  return parts.length <= 3 && value !== '' && numbers.every(Number.isFinite) ? numbers : null;
}

function isNumeric(points) { return points.every(([, value]) => numbersOf(value) !== null); }

// A series carried to the end of the run: its last value holds until then.
function toEnd(points, endTime, pick) {
  const data = points.map(([t, value]) => ({x: t, y: pick(value)}));
  if (data.length && data[data.length - 1].x < endTime) data.push({x: endTime, y: data[data.length - 1].y});
  return data;
}

function addChart(parent, title, config, height) {
  const canvas = element('canvas');
  const box = element('div', {class: 'chart', style: `height:${height || 260}px`}, canvas);
  parent.append(element('figure', {}, element('figcaption', {}, title), box));
  config.options = Object.assign({animation: false, responsive: true, maintainAspectRatio: false,
                                  normalized: true}, config.options || {});
  config.options.plugins = Object.assign({legend: {position: 'bottom'}}, config.options.plugins || {});
  charts.push({title, chart: new Chart(canvas, config)});
}

function lineDataset(label, data, index, extra) {
  return Object.assign({label, data, borderColor: PALETTE[index % PALETTE.length],
                        backgroundColor: PALETTE[index % PALETTE.length], pointRadius: 0, borderWidth: 1.5}, extra);
}

function timeAxis(endTime) { return {type: 'linear', min: 0, max: endTime, title: {display: true, text: 'time (s)'}}; }

// Line plots over time of numeric fields, at most eight lines a plot, shared out evenly.
function addLinePlots(parent, title, lines, endTime, yTitle) {
  const plots = Math.ceil(lines.length / 8);
  const size = Math.ceil(lines.length / plots);
  for (let first = 0; first < lines.length; first += size) {
    const part = lines.slice(first, first + size);
    addChart(parent, plots > 1 ? `${title} (${first / size + 1} of ${plots})` : title, {
      type: 'line',
      data: {datasets: part.map((line, k) => lineDataset(line.label, line.data, first + k, {stepped: line.stepped}))},
      options: {scales: {x: timeAxis(endTime), y: {title: {display: !!yTitle, text: yTitle || ''}}}},
    });
  }
}

// Texts over time as bars of one colour per distinct text, a row per field.
function addTimeline(parent, title, fields, endTime) {
  const colours = new Map();
  const colour = (value) => {
    if (!colours.has(value)) colours.set(value, PALETTE[colours.size % PALETTE.length]);
    return colours.get(value);
  };
  const datasets = fields.map((field) => {
    const data = field.points.map(([t, value], k) => {
      const end = k + 1 < field.points.length ? field.points[k + 1][0] : endTime;
      return {x: [t, Math.max(end, t + endTime / 1000)], y: field.label, text: value};
    });
    return {label: field.label, data, backgroundColor: data.map((bar) => colour(bar.text)), grouped: false,
            barPercentage: 0.8};
  });
  addChart(parent, title, {
    type: 'bar',
    data: {labels: fields.map((field) => field.label), datasets},
    options: {
      indexAxis: 'y',
      scales: {x: timeAxis(endTime), y: {type: 'category'}},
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

// The values of several fields at every time any of them changed.
function joined(fields, names) {
  const times = [...new Set(names.flatMap((name) => (fields.get(name) || []).map(([t]) => t)))].sort((a, b) => a - b);
  const cursor = names.map(() => 0);
  const last = names.map(() => null);
  return times.map((t) => {
    names.forEach((name, k) => {
      const points = fields.get(name) || [];
      while (cursor[k] < points.length && points[cursor[k]][0] <= t) last[k] = Number(points[cursor[k]++][1]);
    });
    return [t, ...last];
  });
}

function addGroundTrack(parent, fields, reference, referenceName, endTime) {
  const track = joined(fields, ['lon', 'lat', 'heading']).filter(([, lon, lat]) => lon !== null && lat !== null);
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
      lineDataset('track', points, 0, {showLine: true}),
      lineDataset('heading', arrows, 1, {pointStyle: 'triangle', pointRadius: 6,
                                           pointRotation: arrows.map((p) => p.heading || 0)}),
    ]},
    options: {
      scales: {x: Object.assign(around(xs), {title: {display: true, text: 'east (m)'}}),
               y: Object.assign(around(ys), {title: {display: true, text: 'north (m)'}})},
      plugins: {tooltip: {callbacks: {label: (item) => `${item.raw.t.toFixed(2)} s: ${item.raw.x.toFixed(1)} m east, ` +
                                                    `${item.raw.y.toFixed(1)} m north, heading ${(item.raw.heading || 0).toFixed(1)}°`}}},
    },
  }, 360);
  if (changed(fields.get('heading') || []))
    addLinePlots(parent, 'heading', [{label: 'heading (°)', data: toEnd(fields.get('heading'), endTime, Number)}],
                 endTime, 'degrees');
}

function changed(points) { return points.length > 1; }

// A vessel's section, added to the page first so that its plots are laid out as they are made.
function addVesselSection(main, name, record, fields, context) {
  const section = main.appendChild(element('section', {class: 'vessel', id: `vessel-${name}`}));
  const what = record ? `${record.class}${record.module ? ', module ' + record.module : ''}` : 'deleted during the run';
  section.append(element('h2', {}, name, element('span', {class: 'what'}, ` (${what})`)));
  const endTime = context.endTime;
  const used = new Set();
  const take = (field) => { used.add(field); return fields.get(field) || []; };

  // Where it went: ground vessels a track over the ground, flying ones altitude and airspeed.
  const moved = changed(fields.get('lon') || []) || changed(fields.get('lat') || []);
  const landed = fields.get('landed') || [];
  const flew = landed.some(([, value]) => value === '0') && changed(fields.get('altitude') || []);
  const stood = landed.some(([, value]) => value === '1');
  if (moved && stood) addGroundTrack(section, fields, context.reference, context.referenceName, endTime);
  ['lon', 'lat', 'heading'].forEach((field) => used.add(field));
  if (flew || fields.has('airspeed')) {
    const lines = [{label: 'altitude (m)', data: toEnd(take('altitude'), endTime, Number)}];
    if (fields.has('airspeed')) lines.push({label: 'airspeed (m/s)', data: toEnd(take('airspeed'), endTime, Number)});
    // Configuration changes and shed pieces: every change of an attachment or an event.
    const marks = [...fields.entries()].filter(([field]) => /^(attach\d+|events?)$/.test(field))
      .flatMap(([field, points]) => points.slice(1).map(([t, value]) => ({x: t, y: 0, text: `${field}: ${value}`})));
    addChart(section, 'altitude and airspeed, with configuration changes marked', {
      type: 'line',
      data: {datasets: lines.map((line, k) => lineDataset(line.label, line.data, k, {yAxisID: k ? 'speed' : 'y'}))
        .concat(marks.length ? [lineDataset('changes', marks, 3, {type: 'scatter', pointRadius: 5, pointStyle: 'rectRot'})] : [])},
      options: {scales: {x: timeAxis(endTime), y: {title: {display: true, text: 'm'}},
                         speed: {position: 'right', display: lines.length > 1, title: {display: true, text: 'm/s'}}},
                plugins: {tooltip: {callbacks: {label: (item) => item.raw.text || `${item.dataset.label}: ${item.formattedValue}`}}}},
    });
  } else {
    used.add('altitude');
  }

  // Every animation by its name; those that never moved are listed.
  const animations = [...fields.keys()].filter((field) => /^anim\d+$/.test(field))
    .sort((a, b) => Number(a.slice(4)) - Number(b.slice(4)));
  const animationName = (field) => {
    const index = Number(field.slice(4));
    const named = record && record.animations && record.animations[index] && record.animations[index].name;
    return named ? `${named} (${field})` : field;
  };
  const moving = animations.filter((field) => changed(fields.get(field)));
  if (moving.length)
    addLinePlots(section, 'animation states', moving.map((field) => ({label: animationName(field),
                                                                      data: toEnd(take(field), endTime, Number)})), endTime);
  const still = animations.filter((field) => !changed(take(field)));
  if (still.length)
    section.append(element('p', {class: 'note'}, 'Animations that did not move: ' +
                           still.map((field) => `${animationName(field)} at ${fields.get(field)[0][1]}`).join(', ')));

  // Thruster group levels (from the levels of their thrusters) and propellant masses.
  const thrusters = [...fields.keys()].filter((field) => /^thruster\d+$/.test(field));
  if (thrusters.some((field) => changed(fields.get(field))) && record && record.groups) {
    const groups = record.groups.map((group) => {
      const names = group.thrusters.map((k) => `thruster${k}`).filter((field) => fields.has(field));
      const data = joined(fields, names).map(([t, ...levels]) =>
        ({x: t, y: levels.reduce((sum, level) => sum + (level || 0), 0) / Math.max(1, levels.length)}));
      return {label: GROUP_TYPES[group.type] || `group type ${group.type}`, data: toEnd(data.map((p) => [p.x, p.y]), endTime, Number)};
    }).filter((group) => group.data.length);
    if (groups.length) addLinePlots(section, 'thruster group levels', groups, endTime, 'level');
  }
  thrusters.forEach((field) => used.add(field));
  const tanks = [...fields.keys()].filter((field) => /^propellant\d+$/.test(field) && changed(fields.get(field)));
  if (tanks.length)
    addLinePlots(section, 'propellant', tanks.map((field) => ({label: `${field} (kg)`, data: toEnd(take(field), endTime, Number)})),
                 endTime, 'kg');

  // What else changed: numbers as plots, a line per component; texts as timelines.
  const rest = [...fields.keys()].filter((field) => !used.has(field) && !/^propellant\d+$/.test(field) && changed(fields.get(field)));
  const texts = [], huds = [], numbers = [];
  for (const field of rest) {
    const points = fields.get(field);
    if (/^hud\d+$/.test(field)) huds.push({label: field, points});
    else if (/\.visibility$|^landed$/.test(field) || !isNumeric(points)) texts.push({label: field, points});
    else numbers.push(field);
  }
  for (const field of numbers) {
    const points = fields.get(field);
    const width = numbersOf(points[0][1]).length;
    const lines = [];
    for (let c = 0; c < width; c++) {
      const data = toEnd(points, endTime, (value) => (numbersOf(value) || [])[c]);
      if (width === 1 || new Set(data.map((p) => p.y)).size > 1)
        lines.push({label: width === 1 ? field : `${field} ${'xyz'[c]}`, data});
    }
    addLinePlots(section, field, lines, endTime);
  }
  if (texts.length) addTimeline(section, 'states over time', texts, endTime);
  if (huds.length) addTimeline(section, 'HUD texts over time', huds, endTime);

  if (record) {
    section.append(element('details', {}, element('summary', {}, 'final state (from the dump)'),
                           element('pre', {}, JSON.stringify(record, null, 2))));
  }
}

function table(headings, rows) {
  return element('table', {}, element('tr', {}, ...headings.map((h) => element('th', {}, h))),
                 ...rows.map((row) => element('tr', {}, ...row.map((cell) => element('td', {}, String(cell))))));
}

function summarySection(summary, dump, series, endTime) {
  const section = element('section', {class: 'summary'});
  section.append(element('h1', {}, summary.scenario));
  const vessels = dump.vessels || [];
  section.append(table(['', ''], [
    ['simulated time', `${endTime.toFixed(3)} s`],
    ['step', `${summary.step} s`],
    ['trace sampled', summary.traceEvery > 0 ? `every ${summary.traceEvery} s` : 'after every step'],
    ['host build', summary.hostBuild],
    ['program', summary.program],
    ['script', summary.script || 'none'],
    ['focus at the end', dump.focus || 'none'],
  ]));
  section.append(element('h3', {}, 'vessels at the end'),
                 table(['name', 'class', 'module'], vessels.map((v) => [v.name, v.class, v.module || '(none)'])));
  const gone = [...series.keys()].filter((name) => !vessels.some((v) => v.name === name));
  if (gone.length) section.append(element('p', {}, 'Deleted during the run: ' + gone.join(', ')));
  // What the dump says happened during the run (vessels created, refused, deleted), if it says.
  if (Array.isArray(dump.events) && dump.events.length) {
    const keys = [...new Set(dump.events.flatMap((event) => Object.keys(event)))];
    section.append(element('h3', {}, 'events'),
                   table(keys, dump.events.map((event) => keys.map((key) =>
                     typeof event[key] === 'object' ? JSON.stringify(event[key]) : (event[key] ?? '')))));
  }
  const warnings = dump.warnings || [];
  section.append(element('h3', {}, 'host warnings'),
                 warnings.length ? element('ul', {}, ...warnings.map((w) => element('li', {}, typeof w === 'string' ? w : JSON.stringify(w))))
                                 : element('p', {}, 'none'));
  if (summary.scriptLines.length) {
    const lines = table(['time (s)', 'event'], summary.scriptLines.map(([t, text]) => [t.toFixed(2), text]));
    section.append(element('h3', {}, 'the script\'s events'),
                   summary.scriptLines.length > 30 ? element('details', {}, element('summary', {}, `${summary.scriptLines.length} events`), lines) : lines);
  }
  return section;
}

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
  const empty = charts.filter(({chart}) => !drawn(chart)).map(({title}) => title);
  const errors = window.reportErrors || [];
  const ok = !errors.length && !empty.length;
  const text = ok ? `page check: ${charts.length ? charts.length + ' plots drawn' : 'nothing changed, no plots'}, ` +
                    'no script errors'
                  : `page check failed: ${errors.concat(empty.map((t) => 'empty plot: ' + t)).join('; ')}`;
  document.body.append(element('footer', {id: 'verdict', 'data-verdict': ok ? 'ok' : 'failed'}, text));
}

function render() {
  const main = document.getElementById('report');
  const dump = REPORT_DUMP;
  // textContent, not value: the trace's text exactly as the page holds it.
  const series = groupRows(parseCsv(document.getElementById('trace').textContent));
  const endTime = typeof dump.time === 'number' ? dump.time : 0;
  main.append(summarySection(REPORT_SUMMARY, dump, series, endTime));
  // Tracks are measured from the pad where there is one, else from each vessel's first position.
  const vessels = dump.vessels || [];
  const pad = vessels.find((v) => v.name === 'LP39_VARN');
  for (const [name, fields] of series) {
    const record = vessels.find((v) => v.name === name);
    const lon = fields.get('lon'), lat = fields.get('lat');
    const start = lon && lat ? {lon: Number(lon[0][1]), lat: Number(lat[0][1])} : {lon: 0, lat: 0};
    const context = {endTime, reference: pad ? pad.status : start, referenceName: pad ? 'the pad' : 'its start'};
    addVesselSection(main, name, record, fields, context);
  }
}

try {
  render();
} catch (error) {
  (window.reportErrors = window.reportErrors || []).push(String(error && error.stack || error));
}
writeVerdict();
