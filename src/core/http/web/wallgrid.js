// The wall as a grid of panels: merged blocks drawn as one block, a rectangular selection made
// by dragging (mouse, pen or touch) or from the keyboard (arrow keys move the focus cell, Shift
// extends the selection from where it started).

import { t } from './texts.js';

// A rectangle of panels, 1-based and inclusive, as the API takes a region.
function rect(a, b)
{
    return {
        top: Math.min(a.row, b.row),
        left: Math.min(a.column, b.column),
        bottom: Math.max(a.row, b.row),
        right: Math.max(a.column, b.column),
    };
}

function overlaps(a, b)
{
    return a.top <= b.bottom && b.top <= a.bottom && a.left <= b.right && b.left <= a.right;
}

function contains(area, row, column)
{
    return row >= area.top && row <= area.bottom && column >= area.left && column <= area.right;
}

function covers(outer, inner)
{
    return outer.top <= inner.top && outer.left <= inner.left && outer.bottom >= inner.bottom
        && outer.right >= inner.right;
}

// One drawn piece per merged block and per single panel, in reading order.
function piecesOf(wall)
{
    const pieces = [];
    const blocks = new Map();
    for (const panel of wall.panels) {
        const [top, left, bottom, right] = panel.merged ?? [panel.row, panel.column, panel.row, panel.column];
        const key = `${top},${left},${bottom},${right}`;
        if (blocks.has(key)) {
            const piece = blocks.get(key);
            piece.notSent ||= panel.notSent;
            continue;
        }
        const piece = { top, left, bottom, right, merged: Boolean(panel.merged), source: panel.source,
            power: panel.power, frozen: panel.frozen, notSent: panel.notSent };
        blocks.set(key, piece);
        pieces.push(piece);
    }
    pieces.sort((a, b) => a.top - b.top || a.left - b.left);
    return pieces;
}

// Grows a selection until no merged block lies partly inside it: a block is picked as a whole.
function coverBlocks(selection, pieces)
{
    let grown = selection;
    for (let changed = true; changed;) {
        changed = false;
        for (const piece of pieces) {
            if (!piece.merged || !overlaps(grown, piece) || covers(grown, piece))
                continue;
            grown = { top: Math.min(grown.top, piece.top), left: Math.min(grown.left, piece.left),
                bottom: Math.max(grown.bottom, piece.bottom), right: Math.max(grown.right, piece.right) };
            changed = true;
        }
    }
    return grown;
}

const steps = { ArrowUp: [-1, 0], ArrowDown: [1, 0], ArrowLeft: [0, -1], ArrowRight: [0, 1] };

export class WallGrid {
    // element: the container (role grid); onSelect(selection) is told of every change.
    constructor(element, onSelect)
    {
        this.element = element;
        this.onSelect = onSelect;
        this.wall = { rows: 1, columns: 1, panels: [] };
        this.pieces = [];
        this.anchor = { row: 1, column: 1 };
        this.focus = { row: 1, column: 1 };
        this.selection = rect(this.anchor, this.focus);
        this.dragging = null;
        element.tabIndex = 0;
        element.setAttribute('role', 'grid');
        element.setAttribute('aria-multiselectable', 'true');
        element.addEventListener('keydown', (event) => this.keyDown(event));
        element.addEventListener('pointerdown', (event) => this.pointerDown(event));
        element.addEventListener('pointermove', (event) => this.pointerMove(event));
        element.addEventListener('pointerup', (event) => this.pointerUp(event));
        element.addEventListener('pointercancel', (event) => this.pointerUp(event));
    }

    show(wall)
    {
        this.wall = wall;
        this.pieces = piecesOf(wall);
        const clampPoint = (point) => ({ row: Math.min(Math.max(point.row, 1), wall.rows),
            column: Math.min(Math.max(point.column, 1), wall.columns) });
        this.anchor = clampPoint(this.anchor);
        this.focus = clampPoint(this.focus);
        this.selection = coverBlocks(rect(this.anchor, this.focus), this.pieces);
        this.render();
    }

    selectAll()
    {
        this.anchor = { row: 1, column: 1 };
        this.focus = { row: this.wall.rows, column: this.wall.columns };
        this.select();
    }

    select()
    {
        this.selection = coverBlocks(rect(this.anchor, this.focus), this.pieces);
        this.render();
        this.onSelect(this.selection);
    }

    pieceAt(row, column)
    {
        return this.pieces.find((piece) => contains(piece, row, column));
    }

    keyDown(event)
    {
        if (event.key === 'a' && (event.ctrlKey || event.metaKey)) {
            event.preventDefault();
            this.selectAll();
            return;
        }
        if (event.key === 'Escape') {
            this.anchor = { ...this.focus };
            this.select();
            return;
        }
        const step = steps[event.key];
        if (!step)
            return;
        event.preventDefault();
        // Steps over the rest of a merged block, so that every press lands on a new piece.
        const from = this.pieceAt(this.focus.row, this.focus.column);
        let { row, column } = this.focus;
        do {
            row += step[0];
            column += step[1];
        } while (from && contains(from, row, column));
        if (row < 1 || column < 1 || row > this.wall.rows || column > this.wall.columns)
            return;
        this.focus = { row, column };
        if (!event.shiftKey)
            this.anchor = { ...this.focus };
        this.select();
    }

    // The panel under a point of the page, held to the wall's edges while a drag goes outside.
    cellAt(x, y)
    {
        const box = this.element.getBoundingClientRect();
        const style = getComputedStyle(this.element);
        const along = (offset, size, count, gap) => {
            const cell = (size - (count - 1) * gap) / count;
            return Math.min(Math.max(Math.floor(offset / (cell + gap)) + 1, 1), count);
        };
        return {
            row: along(y - box.top, box.height, this.wall.rows, parseFloat(style.rowGap) || 0),
            column: along(x - box.left, box.width, this.wall.columns, parseFloat(style.columnGap) || 0),
        };
    }

    pointerDown(event)
    {
        if (event.button !== 0)
            return;
        event.preventDefault();
        this.element.focus();
        this.element.setPointerCapture(event.pointerId);
        this.dragging = event.pointerId;
        this.anchor = this.cellAt(event.clientX, event.clientY);
        this.focus = { ...this.anchor };
        this.select();
    }

    pointerMove(event)
    {
        if (this.dragging !== event.pointerId)
            return;
        const cell = this.cellAt(event.clientX, event.clientY);
        if (cell.row === this.focus.row && cell.column === this.focus.column)
            return;
        this.focus = cell;
        this.select();
    }

    pointerUp(event)
    {
        if (this.dragging === event.pointerId)
            this.dragging = null;
    }

    describe(piece)
    {
        const parts = [piece.merged ? t('block', piece.top, piece.left, piece.bottom, piece.right)
                                    : t('panel', piece.top, piece.left)];
        parts.push(piece.source || t('noSource'));
        parts.push(piece.power === 'on' ? t('powerOn') : piece.power === 'off' ? t('powerOff') : t('powerUnknown'));
        if (piece.frozen)
            parts.push(t('frozen'));
        if (piece.notSent)
            parts.push(t('notSent', piece.notSent));
        return parts.join(', ');
    }

    render()
    {
        const { rows, columns } = this.wall;
        const grid = this.element;
        grid.style.gridTemplateColumns = `repeat(${columns}, 1fr)`;
        grid.style.gridTemplateRows = `repeat(${rows}, 1fr)`;
        grid.style.setProperty('--aspect', `${columns * 16} / ${rows * 9}`);
        grid.setAttribute('aria-rowcount', rows);
        grid.setAttribute('aria-colcount', columns);
        const rowElements = [];
        for (let r = 1; r <= rows; ++r) {
            const rowElement = document.createElement('div');
            rowElement.setAttribute('role', 'row');
            rowElement.className = 'row';
            rowElement.setAttribute('aria-rowindex', r);
            rowElements.push(rowElement);
        }
        const focused = this.pieceAt(this.focus.row, this.focus.column);
        for (const piece of this.pieces)
            rowElements[piece.top - 1].append(this.cellElement(piece, piece === focused));
        const frame = document.createElement('div');
        frame.className = 'selection';
        frame.setAttribute('aria-hidden', 'true');
        this.place(frame, this.selection);
        grid.replaceChildren(...rowElements, frame);
        if (focused)
            grid.setAttribute('aria-activedescendant', this.cellId(focused));
    }

    cellId(piece)
    {
        return `cell-${piece.top}-${piece.left}`;
    }

    place(element, area)
    {
        element.style.gridRow = `${area.top} / ${area.bottom + 1}`;
        element.style.gridColumn = `${area.left} / ${area.right + 1}`;
    }

    cellElement(piece, focused)
    {
        const cell = document.createElement('div');
        const selected = overlaps(piece, this.selection);
        cell.id = this.cellId(piece);
        cell.setAttribute('role', 'gridcell');
        cell.setAttribute('aria-colindex', piece.left);
        cell.setAttribute('aria-selected', String(selected));
        cell.setAttribute('aria-label', this.describe(piece));
        if (piece.merged) {
            cell.setAttribute('aria-rowspan', piece.bottom - piece.top + 1);
            cell.setAttribute('aria-colspan', piece.right - piece.left + 1);
        }
        Object.assign(cell.dataset, { top: piece.top, left: piece.left, bottom: piece.bottom, right: piece.right });
        cell.className = ['cell', piece.merged && 'merged', piece.power === 'off' && 'off', piece.frozen && 'frozen',
            piece.notSent && 'not-sent', selected && 'selected', focused && 'focused'].filter(Boolean).join(' ');
        this.place(cell, piece);
        const source = document.createElement('span');
        source.className = 'source';
        source.textContent = piece.source || '–';
        const where = document.createElement('span');
        where.className = 'where';
        where.textContent = piece.merged ? `${piece.top},${piece.left}–${piece.bottom},${piece.right}`
                                         : `${piece.top},${piece.left}`;
        const marks = document.createElement('span');
        marks.className = 'marks';
        marks.textContent = [piece.power === 'off' ? t('powerOff') : '', piece.frozen ? t('frozen') : '',
            piece.notSent ? '!' : ''].filter(Boolean).join(' · ');
        if (piece.notSent)
            cell.title = t('notSent', piece.notSent);
        cell.append(where, source, marks);
        return cell;
    }
}
