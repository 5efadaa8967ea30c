/** The comparison operators of the table protocol. */
export type FilterOperator =
  'eq' | 'neq' | 'gt' | 'gte' | 'lt' | 'lte' | 'like' | 'ilike' | 'in' | 'is';

export type FilterScalar = string | number | boolean | null;

export interface FilterCondition {
  column: string;
  operator: FilterOperator;
  value: FilterScalar | readonly FilterScalar[];
  negate?: boolean;
}

const NEEDS_QUOTES = /[,()"\\]|^\s|\s$|^$/;

/**
 * Renders one value for a position inside a list (an `in.(...)` list or an `or=(...)`
 * group), where commas and parentheses are structure: such a value is double-quoted with
 * `"` and `\` escaped, so no character of it can end the value early.
 */
export function quoteListValue(value: FilterScalar): string {
  const text = scalarText(value);
  if (value === null || !NEEDS_QUOTES.test(text)) return text;
  return `"${text.replace(/[\\"]/g, (c) => `\\${c}`)}"`;
}

function scalarText(value: FilterScalar): string {
  return value === null ? 'null' : String(value);
}

function operand(condition: FilterCondition, inList: boolean): string {
  const { operator, value } = condition;
  if (operator === 'in') {
    const items = Array.isArray(value) ? value : [value as FilterScalar];
    return `(${items.map(quoteListValue).join(',')})`;
  }
  if (Array.isArray(value)) {
    throw new TypeError(`The operator "${operator}" takes one value, not a list.`);
  }
  if (operator === 'is') {
    if (value !== null && value !== true && value !== false) {
      throw new TypeError('The operator "is" takes null, true or false.');
    }
    return scalarText(value as FilterScalar);
  }
  const scalar = value as FilterScalar;
  return inList ? quoteListValue(scalar) : scalarText(scalar);
}

function opText(condition: FilterCondition): string {
  return `${condition.negate ? 'not.' : ''}${condition.operator}`;
}

/** The query parameter of a plain filter: `[column, "op.value"]`. */
export function encodeFilter(condition: FilterCondition): [string, string] {
  assertColumn(condition.column);
  return [condition.column, `${opText(condition)}.${operand(condition, false)}`];
}

/** The value of an `or` parameter: `(col.op.value,...)`, every value safely quoted. */
export function encodeOrGroup(conditions: readonly FilterCondition[]): string {
  if (conditions.length === 0) throw new TypeError('An "or" group needs at least one condition.');
  const parts = conditions.map((c) => {
    assertColumn(c.column);
    return `${c.column}.${opText(c)}.${operand(c, true)}`;
  });
  return `(${parts.join(',')})`;
}

/**
 * A `like`/`ilike` pattern that matches the text anywhere, every typed character as itself:
 * `\` and `*` are escaped with a backslash, so a typed `*` is no wildcard.
 */
export function containsPattern(text: string): string {
  return `*${text.replace(/[\\*]/g, (c) => `\\${c}`)}*`;
}

const COLUMN_NAME = /^[A-Za-z_][A-Za-z0-9_]*$/;

function assertColumn(column: string): void {
  if (!COLUMN_NAME.test(column)) throw new TypeError(`"${column}" is not a column name.`);
}
